#pragma once
// What this process's TCP connections to a local port send, as the kernel
// counts it (TCP_INFO): the data segments of each, so that a test or a
// benchmark counts a driver's requests without touching the driver. A
// request that waits for its answer goes as one segment on the loopback;
// requests sent together, without waiting, may share one.
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

namespace vorn::testes {

// A descriptor of each of this process's TCP sockets connected to `porta`
// on the loopback (the lowest, where a socket has several).
inline std::set<int> socketsPara(quint16 porta)
{
    std::set<int> r;
    std::set<ino_t> vistos;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    std::set<int> todos;
    for (const QString& nome : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const int fd = nome.toInt(&numero);
        if (numero) todos.insert(fd);
    }
    for (const int fd : todos) {
        sockaddr_in par{};
        socklen_t n = sizeof par;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&par), &n) == 0 && par.sin_family == AF_INET
            && ntohs(par.sin_port) == porta && ntohl(par.sin_addr.s_addr) == INADDR_LOOPBACK) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && vistos.insert(st.st_ino).second) r.insert(fd);
        }
    }
    return r;
}

// The data segments that the socket `fd` has sent since it was opened;
// none when the kernel does not tell.
inline std::optional<std::uint64_t> segmentosEnviados(int fd)
{
    tcp_info info{};
    socklen_t n = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &n) != 0
        || n < offsetof(tcp_info, tcpi_data_segs_out) + sizeof info.tcpi_data_segs_out)
        return std::nullopt;
    return info.tcpi_data_segs_out;
}

} // namespace vorn::testes
