/*
 * Plays the manager's side of XSMP over ICE listening sockets, for one client at a time of
 * waiting. The constructor registers the protocol before it listens; after that nothing moves
 * except inside pump, which polls the sockets and lets ICE dispatch incoming messages. Those run
 * the callbacks below, which record progress in the shared State, and the public waits are pump
 * calls with a condition on that State. A client must have connected in one wait before a save can
 * be asked of it.
 */
#include "SessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>

struct SessionManager::State
{
    IceListenObj* listeners = nullptr;
    int listenerCount = 0;
    std::vector<IceConn> connections;
    // Set by newClient and null again after closeConnection; requests go out only while it is set.
    SmsConn client = nullptr;
    // Neither this flag nor closed is ever reset, so a second client on the same object would find
    // the first one's waits already satisfied.
    bool registered = false;
    bool saved = false;
    bool closed = false;
};

namespace {

Bool anyHost(char*)
{
    return True; // a test's private server on this machine
}

// A fresh id is issued even when the client offers a previous one. Both strings are the callback's
// to free, and previousId may be null, which free accepts.
Status registerClient(SmsConn conn, SmPointer data, char* previousId)
{
    auto* state = static_cast<SessionManager::State*>(data);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    std::free(previousId);
    state->registered = true;
    return 1;
}

// Granted at once: with one client there is no queue for the user's attention.
void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer data, Bool)
{
    static_cast<SessionManager::State*>(data)->saved = true;
}

// The reasons are owned here, and the pointer is cleared because SmsCleanUp frees the connection
// object.
void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
{
    auto* state = static_cast<SessionManager::State*>(data);
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    state->client = nullptr;
    state->closed = true;
}

// The properties are not kept, but the callback owns them: each one is freed, then the array that
// held them.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    auto* state = static_cast<SessionManager::State*>(data);
    state->client = conn;
    *mask = 0;
    std::memset(callbacks, 0, sizeof *callbacks);
// The library takes up only callbacks whose bit is in the mask, so procedure, data and bit are set
// together.
#define QUELT_CALLBACK(field, proc, bit)                                                           \
    callbacks->field.callback = proc;                                                              \
    callbacks->field.manager_data = data;                                                          \
    *mask |= bit;
    QUELT_CALLBACK(register_client, registerClient, SmsRegisterClientProcMask)
    QUELT_CALLBACK(interact_request, interactRequest, SmsInteractRequestProcMask)
    QUELT_CALLBACK(interact_done, interactDone, SmsInteractDoneProcMask)
    QUELT_CALLBACK(save_yourself_request, saveYourselfRequest, SmsSaveYourselfRequestProcMask)
    QUELT_CALLBACK(save_yourself_phase2_request, saveYourselfPhase2Request,
                   SmsSaveYourselfP2RequestProcMask)
    QUELT_CALLBACK(save_yourself_done, saveYourselfDone, SmsSaveYourselfDoneProcMask)
    QUELT_CALLBACK(close_connection, closeConnection, SmsCloseConnectionProcMask)
    QUELT_CALLBACK(set_properties, setProperties, SmsSetPropertiesProcMask)
    QUELT_CALLBACK(delete_properties, deleteProperties, SmsDeletePropertiesProcMask)
    QUELT_CALLBACK(get_properties, getProperties, SmsGetPropertiesProcMask)
#undef QUELT_CALLBACK
    return 1;
}

} // namespace

SessionManager::SessionManager() : FState(std::make_unique<State>())
{
    char error[256] = {};
    if (!SmsInitialize("quelt-test", "1.0", newClient, FState.get(), anyHost, sizeof error, error))
        return;
    if (!IceListenForConnections(&FState->listenerCount, &FState->listeners, sizeof error, error))
        return;
    // ICE authenticates the connection itself, separately from the XSMP check given to
    // SmsInitialize, so each listener needs the procedure too.
    for (int i = 0; i < FState->listenerCount; ++i)
        IceSetHostBasedAuthProc(FState->listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(FState->listenerCount, FState->listeners);
    FAddress = QString::fromLocal8Bit(ids);
    std::free(ids);
}

SessionManager::~SessionManager()
{
    // The client's protocol first: a connection still carrying one is not freed.
    if (FState->client)
        SmsCleanUp(FState->client);
    for (IceConn conn : FState->connections) {
        // Without this, closing would negotiate with the peer and could leave the connection open
        // waiting for an answer nobody reads.
        IceSetShutdownNegotiation(conn, False);
        IceCloseConnection(conn);
    }
    if (FState->listeners)
        IceFreeListenObjs(FState->listenerCount, FState->listeners);
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// timeout.
bool SessionManager::pump(std::chrono::milliseconds timeout, bool (*until)(const State&))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!until(*FState)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        std::vector<pollfd> fds;
        for (int i = 0; i < FState->listenerCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(FState->listeners[i]), POLLIN, 0});
        for (IceConn conn : FState->connections)
            fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
        // Waits in slices of at most 100 ms: 250 ms left gives 100, 100, then about 50. A timeout
        // or an interrupted poll just goes round to test the condition and deadline again.
        if (::poll(fds.data(), fds.size(), int(std::min<long long>(left.count(), 100))) <= 0)
            continue;
        // Connections accepted below were not polled: they wait for the next round.
        const size_t polled = FState->connections.size();
        for (int i = 0; i < FState->listenerCount; ++i) {
            if (!(fds[size_t(i)].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            if (IceConn conn = IceAcceptConnection(FState->listeners[i], &status))
                FState->connections.push_back(conn);
        }
        // Listeners come first in fds, so with two of them connection 0 is at fds[2].
        for (size_t c = 0; c < polled; ++c) {
            if (!(fds[size_t(FState->listenerCount) + c].revents & (POLLIN | POLLHUP)))
                continue;
            if (IceProcessMessages(FState->connections[c], nullptr, nullptr) ==
                IceProcessMessagesIOError) {
                IceCloseConnection(FState->connections[c]);
                FState->connections.erase(FState->connections.begin() + std::ptrdiff_t(c));
                // Erasing shifts the later connections away from their fds entries; unread input
                // is still there for the next poll.
                break;
            }
        }
    }
    return true;
}

bool SessionManager::WaitForClient(std::chrono::milliseconds timeout)
{
    return pump(timeout, [](const State& s) { return s.registered; });
}

bool SessionManager::SaveYourselfForLogout(std::chrono::milliseconds timeout)
{
    if (!FState->client)
        return false;
    // Cleared so that an earlier save's answer cannot end this wait.
    FState->saved = false;
    SmsSaveYourself(FState->client, SmSaveBoth, True, SmInteractStyleNone, False);
    // A client that closes instead of answering ends the wait early, and the second test turns
    // that into false.
    return pump(timeout, [](const State& s) { return s.saved || s.closed; }) && FState->saved;
}

void SessionManager::Die()
{
    if (FState->client)
        SmsDie(FState->client);
    // Returns at once if the client has already closed; if none ever connected, it waits the full
    // two seconds.
    pump(std::chrono::milliseconds(2000), [](const State& s) { return s.closed; });
}
