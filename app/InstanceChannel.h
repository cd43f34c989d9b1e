#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

namespace segmora {

// The way a second start reaches the running program: a Unix socket beside
// the single-instance lock. The running program listens; a second start
// connects, sends the file it was given (or none) and waits for the answer.
// Only the same user gets through (the peer's user id is checked on both
// sides, and the socket file is the user's alone); what comes is a path and
// nothing else, and anything that is not one is ignored.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // Listens at socketPath, replacing a socket left there by a program that
    // ended (the caller holds the single-instance lock). listening() says
    // whether that worked; a program without the channel runs all the same.
    explicit InstanceChannel(const std::string &socketPath, QObject *parent = nullptr);
    ~InstanceChannel() override;
    bool listening() const { return listener >= 0; }

    // Hands file (an absolute path, native bytes; empty: none) to the program
    // listening at socketPath. True when it took it.
    static bool send(const std::string &socketPath, const std::string &file);

    // The longest message taken: the marker and a path.
    static constexpr size_t MaxMessage = 64 * 1024;

signals:
    // A second start handed over a file (its absolute path), or, empty,
    // asked only that the window be raised.
    void handed(const QString &file);

private:
    struct Connection;
    void acceptConnections();
    void readFrom(Connection *connection);
    void drop(Connection *connection);

    int listener = -1;
    std::string path;
    std::vector<std::unique_ptr<Connection>> connections;
};

} // namespace segmora
