// Linked into every test program that loads the real TDLib: such a program runs in a
// private network namespace (tests/support/private_network.sh) and sees loopback only.
#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QStringList lines(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Connecting a UDP socket picks a route and sends nothing.
int udpConnectError(int family, const sockaddr *address, socklen_t length)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int rc = ::connect(fd, address, length);
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

TEST(NetworkIsolation, OnlyLoopbackIsReachable)
{
    // Interfaces: loopback alone.
    const QStringList devices = lines("/proc/net/dev").mid(2);
    ASSERT_EQ(devices.size(), 1) << devices.join("\n").toStdString();
    EXPECT_TRUE(devices.first().trimmed().startsWith("lo:")) << devices.first().toStdString();
    // No IPv4 route in the main table (loopback's are in the local one).
    EXPECT_EQ(lines("/proc/net/route").size(), 1) << lines("/proc/net/route").join("\n").toStdString();
    // IPv6 addresses on loopback only.
    for (const QString &address : lines("/proc/net/if_inet6"))
        EXPECT_TRUE(address.endsWith(" lo")) << address.toStdString();

    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(443);
    ::inet_pton(AF_INET, "192.0.2.1", &v4.sin_addr);
    EXPECT_EQ(udpConnectError(AF_INET, reinterpret_cast<sockaddr *>(&v4), sizeof v4), ENETUNREACH);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(443);
    ::inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
    const int v6Error = udpConnectError(AF_INET6, reinterpret_cast<sockaddr *>(&v6), sizeof v6);
    EXPECT_TRUE(v6Error == ENETUNREACH || v6Error == EAFNOSUPPORT) << v6Error;

    // Loopback is up: a local address can be bound and reached.
    v4.sin_port = 0;
    ::inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    EXPECT_EQ(udpConnectError(AF_INET, reinterpret_cast<sockaddr *>(&v4), sizeof v4), 0);
}
