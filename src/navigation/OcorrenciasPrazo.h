#pragma once
// The time bound of a read from a district's server. The ODBC layers run
// steps that no timeout of theirs covers (the statements that Qt and the
// driver send while a connection opens), FreeTDS waits anew for every byte
// of the login, and, at a statement's timeout, waits as long again for the
// answer to its cancel: a watcher thread ends whatever outlives its deadline
// by shutting down the connection's sockets, which ends every wait of the
// driver on them at once.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::navegacao {

using Relogio = std::chrono::steady_clock;

// Where a connection goes: the addresses of its server and its TCP port.
struct DestinoLigacao {
    struct Endereco {
        int familia = 0; // AF_INET or AF_INET6
        std::array<std::uint8_t, 16> bytes{};
        bool operator==(const Endereco&) const = default;
    };
    std::vector<Endereco> enderecos; // none: not known
    std::uint16_t porta = 0;         // 0: any

    // The addresses of `maquina` (a name is looked up, the system resolver's
    // own wait); none when it cannot be.
    static DestinoLigacao de(const std::string& maquina, std::uint16_t porta);
};

class PrazoLigacao {
public:
    PrazoLigacao();
    ~PrazoLigacao();
    PrazoLigacao(const PrazoLigacao&) = delete;
    PrazoLigacao& operator=(const PrazoLigacao&) = delete;

    // Around the opening of a connection to `destino` on this thread: the TCP
    // sockets of the process that are opened in between and go to that
    // destination are the connection's (to any, when it is not known). Each
    // is held by a descriptor of the watcher's own until fechou(), so that
    // no other socket can take its place.
    void abrindo(DestinoLigacao destino);
    void abriu();
    // The connection was closed: it has no sockets any more.
    void fechou();

    // Bounds what runs from now until desarma(): when `limite` comes first,
    // the connection's sockets are shut down (while it opens, those opened so
    // far and those opened after, until abriu()).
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
        int fd; // the watcher's own duplicate
        ino_t inode;
    };
    void procura();
    bool daLigacao(int fd) const;
    void corre();
    void corta();

    std::mutex m_;
    std::condition_variable cv_;
    std::optional<Relogio::time_point> limite_;
    bool expirou_ = false;
    bool interrompido_ = false;
    bool abrindo_ = false;
    bool fim_ = false;
    DestinoLigacao destino_;
    std::vector<ino_t> antes_;     // the process's sockets before the opening
    std::vector<Socket> proprios_; // the connection's
    std::thread vigia_;
};

} // namespace vorn::navegacao
