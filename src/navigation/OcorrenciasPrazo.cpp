#include "navigation/OcorrenciasPrazo.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vorn::navegacao {

namespace {

using Endereco = DestinoLigacao::Endereco;

// An IPv4 address mapped into IPv6 counts as the IPv4 address.
Endereco endereco(const sockaddr* a, std::uint16_t* porta)
{
    Endereco e;
    if (a->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
        e.familia = AF_INET;
        std::memcpy(e.bytes.data(), &v4->sin_addr, 4);
        if (porta) *porta = ntohs(v4->sin_port);
    } else if (a->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            e.familia = AF_INET;
            std::memcpy(e.bytes.data(), v6->sin6_addr.s6_addr + 12, 4);
        } else {
            e.familia = AF_INET6;
            std::memcpy(e.bytes.data(), v6->sin6_addr.s6_addr, 16);
        }
        if (porta) *porta = ntohs(v6->sin6_port);
    }
    return e;
}

// The far end of the TCP socket `inode` as the kernel's table lists it (a
// socket still connecting has no peer name yet).
std::optional<std::pair<Endereco, std::uint16_t>> remotoNaTabela(ino_t inode)
{
    for (const char* tabela : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        FILE* f = std::fopen(tabela, "re");
        if (!f) continue;
        char linha[512];
        std::optional<std::pair<Endereco, std::uint16_t>> r;
        while (!r && std::fgets(linha, sizeof linha, f)) {
            char remoto[64] = {};
            unsigned long long no = 0;
            // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
            if (std::sscanf(linha, " %*s %*s %63s %*s %*s %*s %*s %*s %*s %llu", remoto, &no) != 2
                || no != static_cast<unsigned long long>(inode))
                continue;
            const char* doisPontos = std::strchr(remoto, ':');
            const std::size_t digitos = doisPontos ? std::size_t(doisPontos - remoto) : 0;
            if (digitos != 8 && digitos != 32) break;
            Endereco e;
            e.familia = digitos == 8 ? AF_INET : AF_INET6;
            // Each group of eight digits is one 32-bit word as this machine holds it.
            for (std::size_t i = 0; i < digitos / 8; ++i) {
                char grupo[9] = {};
                std::memcpy(grupo, remoto + 8 * i, 8);
                const auto palavra = static_cast<std::uint32_t>(std::strtoul(grupo, nullptr, 16));
                std::memcpy(e.bytes.data() + 4 * i, &palavra, 4);
            }
            if (e.familia == AF_INET6) {
                in6_addr a;
                std::memcpy(&a, e.bytes.data(), 16);
                if (IN6_IS_ADDR_V4MAPPED(&a)) {
                    e.familia = AF_INET;
                    e.bytes = {};
                    std::memcpy(e.bytes.data(), a.s6_addr + 12, 4);
                }
            }
            r = std::make_pair(e, static_cast<std::uint16_t>(std::strtoul(doisPontos + 1, nullptr, 16)));
        }
        std::fclose(f);
        if (r) return r;
    }
    return std::nullopt;
}

bool tcp(int fd)
{
    int dominio = 0, tipo = 0;
    socklen_t n = sizeof dominio;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &dominio, &n) != 0) return false;
    n = sizeof tipo;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &tipo, &n) != 0) return false;
    return (dominio == AF_INET || dominio == AF_INET6) && tipo == SOCK_STREAM;
}

// Every descriptor of the process that names a socket, with its inode.
template <typename F>
void cadaSocket(F&& f)
{
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        char* fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        if (fim == e->d_name || *fim || fd == ::dirfd(d)) continue;
        struct stat st {};
        if (::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode)) f(int(fd), st.st_ino);
    }
    ::closedir(d);
}

} // namespace

DestinoLigacao DestinoLigacao::de(const std::string& maquina, std::uint16_t porta)
{
    DestinoLigacao d;
    d.porta = porta;
    if (maquina.empty()) return d;
    addrinfo pedido{};
    pedido.ai_family = AF_UNSPEC;
    pedido.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(maquina.c_str(), nullptr, &pedido, &lista) != 0) return d;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        const Endereco e = endereco(a->ai_addr, nullptr);
        if (e.familia && std::find(d.enderecos.begin(), d.enderecos.end(), e) == d.enderecos.end())
            d.enderecos.push_back(e);
    }
    ::freeaddrinfo(lista);
    return d;
}

PrazoLigacao::PrazoLigacao() : vigia_([this] { corre(); }) {}

PrazoLigacao::~PrazoLigacao()
{
    {
        std::lock_guard<std::mutex> l(m_);
        fim_ = true;
    }
    cv_.notify_all();
    vigia_.join();
    for (const Socket& s : proprios_) ::close(s.fd);
}

// With m_ held: whether the socket (a descriptor of our own) is a TCP socket
// to the connection's destination.
bool PrazoLigacao::daLigacao(int fd) const
{
    if (!tcp(fd)) return false;
    if (destino_.enderecos.empty()) return true;
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    std::optional<std::pair<Endereco, std::uint16_t>> remoto;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
        std::uint16_t porta = 0;
        remoto = std::make_pair(endereco(reinterpret_cast<const sockaddr*>(&a), &porta), porta);
    } else if (errno == ENOTCONN) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) remoto = remotoNaTabela(st.st_ino);
    }
    if (!remoto) return false;
    return std::find(destino_.enderecos.begin(), destino_.enderecos.end(), remoto->first) != destino_.enderecos.end()
           && (destino_.porta == 0 || remoto->second == destino_.porta);
}

// With m_ held: takes the connection's sockets opened since abrindo(), each
// checked and kept through a duplicate, so that a number closed and given
// to another socket meanwhile is never taken for it.
void PrazoLigacao::procura()
{
    const auto conhecido = [this](ino_t inode) {
        return std::find(antes_.begin(), antes_.end(), inode) != antes_.end()
               || std::any_of(proprios_.begin(), proprios_.end(), [&](const Socket& s) { return s.inode == inode; });
    };
    cadaSocket([&](int fd, ino_t inode) {
        // A first look through the number; what counts is the duplicate's.
        if (conhecido(inode) || !tcp(fd)) return;
        const int meu = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (meu < 0) return;
        struct stat st {};
        if (::fstat(meu, &st) == 0 && S_ISSOCK(st.st_mode) && !conhecido(st.st_ino) && daLigacao(meu)) {
            proprios_.push_back({meu, st.st_ino});
            return;
        }
        ::close(meu);
    });
}

void PrazoLigacao::abrindo(DestinoLigacao destino)
{
    std::vector<ino_t> agora;
    cadaSocket([&](int, ino_t inode) { agora.push_back(inode); });
    std::lock_guard<std::mutex> l(m_);
    for (const Socket& s : proprios_) ::close(s.fd);
    proprios_.clear();
    antes_ = std::move(agora);
    destino_ = std::move(destino);
    abrindo_ = true;
}

void PrazoLigacao::abriu()
{
    std::lock_guard<std::mutex> l(m_);
    procura();
    abrindo_ = false;
}

void PrazoLigacao::fechou()
{
    std::lock_guard<std::mutex> l(m_);
    for (const Socket& s : proprios_) ::close(s.fd);
    proprios_.clear();
    abrindo_ = false;
}

void PrazoLigacao::arma(Relogio::time_point limite)
{
    {
        std::lock_guard<std::mutex> l(m_);
        limite_ = interrompido_ ? Relogio::now() : limite;
        expirou_ = false;
    }
    cv_.notify_all();
}

bool PrazoLigacao::desarma()
{
    std::lock_guard<std::mutex> l(m_);
    limite_.reset();
    return std::exchange(expirou_, false);
}

bool PrazoLigacao::interrompido()
{
    std::lock_guard<std::mutex> l(m_);
    return interrompido_;
}

void PrazoLigacao::interrompe()
{
    {
        std::lock_guard<std::mutex> l(m_);
        interrompido_ = true;
        if (limite_) limite_ = Relogio::now();
    }
    cv_.notify_all();
}

// With m_ held. Shutting down a duplicate shuts down the socket itself.
void PrazoLigacao::corta()
{
    if (abrindo_) procura();
    for (const Socket& s : proprios_) ::shutdown(s.fd, SHUT_RDWR);
}

void PrazoLigacao::corre()
{
    std::unique_lock<std::mutex> l(m_);
    while (!fim_) {
        if (limite_ && Relogio::now() >= *limite_) {
            expirou_ = true;
            corta();
            // While it opens the driver may still make new sockets: they go too.
            if (abrindo_)
                cv_.wait_for(l, std::chrono::milliseconds(20));
            else
                limite_.reset();
        } else if (limite_) {
            cv_.wait_until(l, *limite_);
        } else {
            cv_.wait(l);
        }
    }
}

} // namespace vorn::navegacao
