#pragma once

namespace morvik {

// State of a connection or a result set.
enum ObjectState : long {
    adStateClosed = 0,
    adStateOpen = 1,
};

}  // namespace morvik
