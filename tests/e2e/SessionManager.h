#pragma once

#include <QString>

#include <chrono>
#include <memory>

// A session manager speaking XSMP, as a desktop's is, for one client: it listens, takes the
// client that connects (a program started with SESSION_MANAGER=Address()), and asks it to
// save itself for a logout, then to end. Pumped by its waits; everything on one thread.
class SessionManager
{
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // What to give the client as SESSION_MANAGER; empty when it could not listen.
    const QString& Address() const { return FAddress; }
    // Waits until a client has registered.
    bool WaitForClient(std::chrono::milliseconds timeout);
    // The logout: SaveYourself (global and local, shutting down, no interaction), then waits
    // for the client's SaveYourselfDone. True when it came.
    bool SaveYourselfForLogout(std::chrono::milliseconds timeout);
    // Tells the client to end.
    void Die();

    struct State;

private:
    bool pump(std::chrono::milliseconds timeout, bool (*until)(const State&));

    std::unique_ptr<State> FState;
    QString FAddress;
};
