#pragma once
// The rich-presence connection to the chat client's local IPC socket, on a thread
// of its own so the frame loop never waits on it. The game hands it the newest
// activity; the thread connects (again, should the chat client start later or go
// away), shakes hands with the application id and sends that activity once the
// chat client is ready. Only the newest activity is sent, and only when it differs
// from the one this connection sent last.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/presence/ipc_frame.h"

namespace gd::presence {

struct Options {
    std::string applicationId;
    std::vector<std::string> sockets;  // tried in order; the first that answers is used
    std::chrono::milliseconds retry{2000};         // between rounds of connection attempts
    std::chrono::milliseconds closeDeadline{1000};  // how long close() waits to say goodbye
};

// The chat client's sockets on this system: discord-ipc-0 to -9 in the runtime directory
// ($XDG_RUNTIME_DIR, else $TMPDIR, $TMP, $TEMP, else /tmp).
std::vector<std::string> default_sockets();

class IpcClient {
public:
    explicit IpcClient(Options opts);
    ~IpcClient();  // close()
    IpcClient(const IpcClient&) = delete;
    IpcClient& operator=(const IpcClient&) = delete;

    // Replaces whatever activity waits to be sent. Never blocks on the socket.
    void update(const Activity& a);
    // Sends what waits and a close frame (within closeDeadline), closes the socket and
    // ends the thread. Later calls of either do nothing.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

}  // namespace gd::presence
