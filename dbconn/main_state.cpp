/*
 * Creates the shared Connection on first request and keeps the object after closing; open means it
 * exists and reports adStateOpen.
 */
#include "main_state.h"

#include "connection.h"
#include "recordset.h"

namespace morvik {

MainState::MainState() = default;
MainState::~MainState() = default;

Connection& MainState::connection()
{
    if (!cn)
        cn = std::make_unique<Connection>();
    return *cn;
}

bool MainState::connectionOpen() const
{
    return cn && cn->State() == adStateOpen;
}

void MainState::closeConnection()
{
    if (connectionOpen())
        cn->Close();
}

}  // namespace morvik
