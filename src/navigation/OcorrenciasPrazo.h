#pragma once
// The time bound of a read from a district's server. The ODBC layers run
// steps that no timeout of theirs covers (the statements that Qt and the
// driver send while a connection opens), and FreeTDS, at a statement's
// timeout, waits as long again for the answer to its cancel: a watcher
// thread ends whatever outlives its deadline by shutting down the
// connection's sockets, which ends every wait of the driver on them at once.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorn::navegacao {

using Relogio = std::chrono::steady_clock;

class PrazoLigacao {
public:
    PrazoLigacao();
    ~PrazoLigacao();
    PrazoLigacao(const PrazoLigacao&) = delete;
    PrazoLigacao& operator=(const PrazoLigacao&) = delete;

    // Around the opening of a connection on this thread: the TCP sockets
    // that the process opens in between are the connection's.
    void abrindo();
    void abriu();
    // The connection was closed: it has no sockets any more.
    void fechou();

    // Bounds what runs from now until desarma(): when `limite` comes first,
    // the connection's sockets are shut down (while it opens: every TCP
    // socket opened since abrindo()).
    void arma(Relogio::time_point limite);
    // Ends the bound; true when the deadline came first (the connection is
    // then broken).
    bool desarma();
    // From any thread: the step running now, and every later one, end at
    // once as if their deadline had passed.
    void interrompe();
    bool interrompido();

private:
    struct Socket {
        int fd;
        ino_t inode;
    };
    static std::vector<Socket> socketsTcp();
    void corre();
    void corta();

    std::mutex m_;
    std::condition_variable cv_;
    std::optional<Relogio::time_point> limite_;
    bool expirou_ = false;
    bool interrompido_ = false;
    bool abrindo_ = false;
    bool fim_ = false;
    std::vector<ino_t> antes_;     // the process's sockets before the opening
    std::vector<Socket> proprios_; // the connection's
    std::thread vigia_;
};

} // namespace vorn::navegacao
