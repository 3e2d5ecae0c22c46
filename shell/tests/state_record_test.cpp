/*
 * Pins MainState's field widths and Mode values at compile time. The test then checks that a fresh
 * state starts at zero with no connection, that closing it is harmless, and that connection()
 * returns one closed Connection.
 */
#include "dbconn/connection.h"
#include "dbconn/main_state.h"

#include <gtest/gtest.h>
#include <type_traits>

using namespace morvik;

// The editor's logic relies on these widths and signs (flags are -1/0, positions signed).
static_assert(std::is_same_v<std::underlying_type_t<Mode>, std::uint8_t>);
static_assert(std::is_same_v<decltype(MainState::changed), std::int16_t>);
static_assert(std::is_same_v<decltype(MainState::filling), std::int16_t>);
static_assert(std::is_same_v<decltype(MainState::curpos), std::int32_t>);
static_assert(std::is_same_v<decltype(MainState::curcol), std::int32_t>);
static_assert(std::is_same_v<decltype(MainState::currow), std::int32_t>);
// The Mode values are fixed at 0, 1 and 2, so stored or compared numbers keep one meaning.
static_assert(design == 0 && browse == 1 && adding == 2);

TEST(StateRecord, StartsAtZeroWithNoConnectionCreated)
{
    MainState st;
    EXPECT_EQ(st.cn, nullptr);
    EXPECT_EQ(st.rs, nullptr);
    EXPECT_EQ(st.curpos, 0);
    EXPECT_EQ(st.curcol, 0);
    EXPECT_EQ(st.currow, 0);
    EXPECT_EQ(st.changed, flagFalse);
    EXPECT_EQ(st.filling, flagFalse);
    EXPECT_EQ(st.mode, design);
    EXPECT_FALSE(st.connectionOpen());
    // Closing while cn is null must leave it null rather than create a connection.
    st.closeConnection();  // nothing to close: no connection is created for it
    EXPECT_EQ(st.cn, nullptr);
    Connection& cn = st.connection();
    // Repeated calls to connection() return the same object.
    EXPECT_EQ(&cn, &st.connection());
    EXPECT_EQ(cn.State(), adStateClosed);
}
