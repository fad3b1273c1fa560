#include "navigation/OcorrenciasPrazo.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vorn::navegacao {

PrazoLigacao::PrazoLigacao() : vigia_([this] { corre(); }) {}

PrazoLigacao::~PrazoLigacao()
{
    {
        std::lock_guard<std::mutex> l(m_);
        fim_ = true;
    }
    cv_.notify_all();
    vigia_.join();
}

std::vector<PrazoLigacao::Socket> PrazoLigacao::socketsTcp()
{
    std::vector<Socket> v;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return v;
    while (const dirent* e = ::readdir(d)) {
        char* fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        if (fim == e->d_name || *fim || fd == ::dirfd(d)) continue;
        struct stat st {};
        int dominio = 0, tipo = 0;
        socklen_t n = sizeof dominio;
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode)
            || ::getsockopt(int(fd), SOL_SOCKET, SO_DOMAIN, &dominio, &n) != 0)
            continue;
        n = sizeof tipo;
        if (::getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &tipo, &n) != 0) continue;
        if ((dominio == AF_INET || dominio == AF_INET6) && tipo == SOCK_STREAM) v.push_back({int(fd), st.st_ino});
    }
    ::closedir(d);
    return v;
}

void PrazoLigacao::abrindo()
{
    const std::vector<Socket> agora = socketsTcp();
    std::lock_guard<std::mutex> l(m_);
    antes_.clear();
    for (const Socket& s : agora) antes_.push_back(s.inode);
    proprios_.clear();
    abrindo_ = true;
}

void PrazoLigacao::abriu()
{
    const std::vector<Socket> agora = socketsTcp();
    std::lock_guard<std::mutex> l(m_);
    proprios_.clear();
    for (const Socket& s : agora)
        if (std::find(antes_.begin(), antes_.end(), s.inode) == antes_.end()) proprios_.push_back(s);
    abrindo_ = false;
}

void PrazoLigacao::fechou()
{
    std::lock_guard<std::mutex> l(m_);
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

// With m_ held.
void PrazoLigacao::corta()
{
    if (abrindo_) {
        for (const Socket& s : socketsTcp())
            if (std::find(antes_.begin(), antes_.end(), s.inode) == antes_.end()) ::shutdown(s.fd, SHUT_RDWR);
        return;
    }
    for (const Socket& s : proprios_) {
        // Only while the number still names that socket.
        struct stat st {};
        if (::fstat(s.fd, &st) == 0 && st.st_ino == s.inode) ::shutdown(s.fd, SHUT_RDWR);
    }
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
