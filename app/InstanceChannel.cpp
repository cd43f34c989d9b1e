/*
 * Lets a second start hand a file path to the running program over a Unix stream socket. The
 * running side listens nonblocking, buffers each same-user connection until the peer shuts its
 * write half, checks the message, answers one byte and emits handed. The static send is the second
 * start's side: it writes the marker and the path, shuts its write half and waits for that byte.
 * The connections vector owns every open connection, and drop is the one place that closes and
 * frees one.
 */
#include "app/InstanceChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include "ui/DisplayText.h"

namespace segmora {
namespace {

// What every message begins with; the path follows it.
constexpr std::string_view Marker = "segmora-open 1\n";
// The answer to a message taken.
constexpr char Taken = 'Y';
// How long a second start waits for the answer, and how long the program
// waits for a message once connected (milliseconds).
constexpr int AnswerWaitMs = 5000;

// Fills a zeroed sockaddr_un. A path of sizeof sun_path bytes or more is refused, so the zeroed
// tail always leaves it NUL-terminated.
bool Address(const std::string &path, sockaddr_un &address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// SO_PEERCRED gives the peer's credentials from when it connected. A failed call counts as a
// different user.
bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. A partial send loops on the
// rest, and a zero or failed send ends with false.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(done));
    }
    return true;
}

} // namespace

// The notifier and the timer have no Qt parent, so they live and die with this struct.
struct InstanceChannel::Connection {
    int fd = -1;
    std::string received;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
};

InstanceChannel::InstanceChannel(const std::string &socketPath, QObject *parent)
    : QObject(parent), path(socketPath) {
    sockaddr_un address{};
    if (!Address(path, address))
        return;
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    // A socket file left by a program that ended; never another kind of file.
    struct stat st {};
    // lstat does not follow links, so only a socket file is removed. Any other file at the path
    // makes bind fail, and the channel stays off.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path.c_str());
    // Any failing step leaves listener at -1, so listening() is false.
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(listener, 8) != 0) {
        close(listener);
        listener = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(listener, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
}

InstanceChannel::~InstanceChannel() {
    for (const auto &connection : connections)
        close(connection->fd);
    if (listener >= 0) {
        close(listener);
        unlink(path.c_str());
    }
}

void InstanceChannel::acceptConnections() {
    for (;;) {
        // Loops until the queue is empty, because one activation may cover several waiting peers.
        // Accepted sockets are nonblocking, so readFrom's recv never stalls.
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all taken
        }
        if (!SameUser(fd)) {
            close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        Connection *raw = connection.get();
        raw->fd = fd;
        // The lambdas capture raw, which stays valid until drop has queued its deletion.
        raw->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(raw->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { readFrom(raw); });
        // One that sends nothing is not kept waiting on.
        raw->deadline = std::make_unique<QTimer>();
        raw->deadline->setSingleShot(true);
        // A peer that does not finish its message within AnswerWaitMs is dropped without an
        // answer.
        connect(raw->deadline.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        raw->deadline->start(AnswerWaitMs);
        connections.push_back(std::move(connection));
    }
}

void InstanceChannel::readFrom(Connection *connection) {
    char buffer[4096];
    for (;;) {
        // Reads until EAGAIN. A return of 0 means the sender shut its write half, which ends the
        // message.
        const ssize_t got = recv(connection->fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        if (got > 0) {
            connection->received.append(buffer, static_cast<size_t>(got));
            // A message over MaxMessage (64 KiB) is dropped unanswered.
            if (connection->received.size() > MaxMessage) {
                drop(connection);
                return;
            }
            continue;
        }
        break; // the end of the message, or an error
    }
    // The whole message: the marker, then nothing (raise only) or an
    // absolute path without a NUL byte.
    const std::string &message = connection->received;
    // "segmora-open 1\n" alone is valid and gives an empty file, which means only raise the
    // window. "segmora-open 1\nfoo" fails, because the path does not start with '/'.
    const bool valid = message.compare(0, Marker.size(), Marker) == 0 &&
                       message.find('\0') == std::string::npos &&
                       (message.size() == Marker.size() || message[Marker.size()] == '/');
    QString file;
    if (valid) {
        file = fromNative(message.substr(Marker.size()));
        // The answer is written before drop closes the socket.
        WriteAll(connection->fd, std::string_view(&Taken, 1));
    }
    drop(connection);
    // handed is emitted only after the connection has left the vector.
    if (valid)
        emit handed(file);
}

void InstanceChannel::drop(Connection *connection) {
    const auto it = std::find_if(connections.begin(), connections.end(),
                                 [connection](const auto &c) { return c.get() == connection; });
    // A connection already dropped is ignored.
    if (it == connections.end())
        return;
    (*it)->notifier->setEnabled(false);
    close((*it)->fd);
    // Deleted once the event that got here is over.
    Connection *released = it->release();
    connections.erase(it);
    QTimer::singleShot(0, [released] { delete released; });
}

bool InstanceChannel::send(const std::string &socketPath, const std::string &file) {
    sockaddr_un address{};
    if (!Address(socketPath, address))
        return false;
    // Only to a socket of this user's.
    struct stat st {};
    // lstat refuses a link, and anything that is not a socket owned by this user.
    if (lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        SameUser(fd) && WriteAll(fd, std::string(Marker) + file) && shutdown(fd, SHUT_WR) == 0) {
        // Poll is retried on EINTR, each time with the full wait. Only the byte Taken counts as
        // accepted: a timeout, a closed connection or any other byte gives false.
        pollfd wait{fd, POLLIN, 0};
        int ready;
        do
            ready = poll(&wait, 1, AnswerWaitMs);
        while (ready < 0 && errno == EINTR);
        char answer = 0;
        taken = ready > 0 && recv(fd, &answer, 1, 0) == 1 && answer == Taken;
    }
    close(fd);
    return taken;
}

} // namespace segmora
