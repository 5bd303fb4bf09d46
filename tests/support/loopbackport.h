#pragma once

// Ports on 127.0.0.1 for the tests' and benchmarks' own brokers and listeners.

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Binds to `port` on 127.0.0.1 (0: any free one) or connects to it; returns the port, 0 on failure.
inline int loopback(int port, bool connectToIt)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const bool done = connectToIt
                          ? ::connect(fd, generic, length) == 0
                          : ::bind(fd, generic, length) == 0 && ::getsockname(fd, generic, &length) == 0;
    ::close(fd);
    return done ? ntohs(address.sin_port) : 0;
}
