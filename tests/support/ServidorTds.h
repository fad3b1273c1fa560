#pragma once
// A stand-in for a district's SQL Server in the tests: a TCP endpoint on a
// free loopback port that speaks just enough TDS 7 for FreeTDS to log in. It
// answers the pre-login (no encryption), decodes the login packet (user name,
// password, database, application name...), accepts or refuses the login,
// then answers a given number of requests (an empty result, or the server's
// clock to a query that asks for it) and from then on stays silent: it keeps
// the connection open and never answers again, not even a cancel. A
// statement prepared (sp_prepare, sp_prepexec) gets a handle, by which it is
// run again (sp_execute) and dropped (sp_unprepare). It can also send its
// pre-login or login answer one byte at a time, and answer a request with an
// error message of the test's own.
#include "support/VariavelAmbiente.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testes {

// The texts of a login packet as the server receives them.
struct LoginTds {
    QString maquina, utilizador, senha, aplicacao, servidor, biblioteca, lingua, base;
};

// What the server does.
struct GuiaoTds {
    bool aceitaLogin = true;
    bool respondeLogin = true; // false: silent from the login packet on
    // Requests answered after the login, counted over every connection;
    // then silence. Negative: every request is answered.
    int respostas = -1;
    // Silent from the first request whose text holds this on (any case).
    QString calaEm;
    // The pre-login and the login answers sent one byte every so many
    // milliseconds (0: at once), until the client goes.
    int pingaPreLoginMs = 0;
    int pingaLoginMs = 0;
    // A request whose text holds `falhaEm` (any case) is answered with an
    // error whose message is `erro`.
    QString falhaEm, erro;

    // Silent from the login on, or from the first request holding `texto`.
    static GuiaoTds caladoDepoisDoLogin()
    {
        GuiaoTds g;
        g.respostas = 0;
        return g;
    }
    static GuiaoTds caladoEm(const QString& texto)
    {
        GuiaoTds g;
        g.calaEm = texto;
        return g;
    }
};

class ServidorTds {
public:
    using Guiao = GuiaoTds;

    explicit ServidorTds(Guiao guiao = {}) : guiao_(guiao)
    {
        escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(escuta_, 16) != 0
            || ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || ::pipe(acorda_) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        aceita_ = std::thread([this] { aceita(); });
    }

    ~ServidorTds()
    {
        parar_ = true;
        if (acorda_[1] >= 0) {
            [[maybe_unused]] const ssize_t r = ::write(acorda_[1], "x", 1);
        }
        if (aceita_.joinable()) aceita_.join();
        {
            std::lock_guard<std::mutex> l(m_);
            for (int fd : clientes_) ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : sessoes_) t.join();
        for (int fd : {escuta_, acorda_[0], acorda_[1]})
            if (fd >= 0) ::close(fd);
    }
    ServidorTds(const ServidorTds&) = delete;
    ServidorTds& operator=(const ServidorTds&) = delete;

    quint16 porta() const { return porta_; }

    void guiao(Guiao g)
    {
        std::lock_guard<std::mutex> l(m_);
        guiao_ = g;
        respondidos_ = 0;
        caladoDesde_.reset();
    }
    std::vector<LoginTds> logins() const
    {
        std::lock_guard<std::mutex> l(m_);
        return logins_;
    }
    // The connections taken so far.
    int ligacoes() const { return ligacoes_; }
    // The requests received after a login, in order: a batch's text, a
    // procedure call's name (or "proc" and its number) and text parameters
    // ("proc 13 @P1 DATETIME2 SELECT ..."); a call that runs or drops a
    // prepared statement by its handle, with that statement's parameters
    // ("sp_execute @P1 DATETIME2 SELECT ...", "proc 15 SELECT ...").
    QStringList pedidos() const
    {
        std::lock_guard<std::mutex> l(m_);
        return pedidos_;
    }
    // When it first left a request without an answer.
    std::optional<std::chrono::steady_clock::time_point> caladoDesde() const
    {
        std::lock_guard<std::mutex> l(m_);
        return caladoDesde_;
    }

private:
    using Bytes = std::string;

    void aceita()
    {
        for (;;) {
            pollfd p[2] = {{escuta_, POLLIN, 0}, {acorda_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            if (parar_ || (p[1].revents & POLLIN)) return;
            const int fd = ::accept(escuta_, nullptr, nullptr);
            if (fd < 0) continue;
            ++ligacoes_;
            std::lock_guard<std::mutex> l(m_);
            clientes_.push_back(fd);
            sessoes_.emplace_back([this, fd] { sessao(fd); });
        }
    }

    static bool leTudo(int fd, char* dados, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::recv(fd, dados, n, 0);
            if (r <= 0) return false;
            dados += r;
            n -= size_t(r);
        }
        return true;
    }

    // One message: its packets joined; false when the client has gone.
    static bool leMensagem(int fd, int& tipo, Bytes& corpo)
    {
        corpo.clear();
        for (;;) {
            unsigned char h[8];
            if (!leTudo(fd, reinterpret_cast<char*>(h), 8)) return false;
            const size_t n = (size_t(h[2]) << 8) | h[3];
            if (n < 8) return false;
            Bytes parte(n - 8, '\0');
            if (!leTudo(fd, parte.data(), parte.size())) return false;
            tipo = h[0];
            corpo += parte;
            if (h[1] & 0x01) return true;
        }
    }

    // With `pingaMs`, one byte at a time, until the client goes or the
    // server stops (either ends the connection's wait).
    static void envia(int fd, int tipo, const Bytes& corpo, int pingaMs = 0)
    {
        Bytes p(8, '\0');
        const size_t n = corpo.size() + 8;
        p[0] = char(tipo);
        p[1] = 0x01;
        p[2] = char((n >> 8) & 0xFF);
        p[3] = char(n & 0xFF);
        p[6] = 1;
        p += corpo;
        size_t feito = 0;
        while (feito < p.size()) {
            const size_t n = pingaMs > 0 ? 1 : p.size() - feito;
            const ssize_t r = ::send(fd, p.data() + feito, n, MSG_NOSIGNAL);
            if (r <= 0) return;
            feito += size_t(r);
            if (pingaMs > 0 && feito < p.size()) {
                pollfd espera{fd, POLLRDHUP, 0};
                if (::poll(&espera, 1, pingaMs) != 0) return;
            }
        }
    }

    static void u8(Bytes& b, unsigned v) { b += char(v & 0xFF); }
    static void u16(Bytes& b, unsigned v)
    {
        u8(b, v);
        u8(b, v >> 8);
    }
    static void u32(Bytes& b, uint32_t v)
    {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    }
    static void u64(Bytes& b, uint64_t v)
    {
        u32(b, uint32_t(v));
        u32(b, uint32_t(v >> 32));
    }
    static void ucs2(Bytes& b, const QString& s)
    {
        for (QChar c : s) u16(b, c.unicode());
    }
    static void bVarchar(Bytes& b, const QString& s)
    {
        u8(b, unsigned(s.size()));
        ucs2(b, s);
    }
    static void usVarchar(Bytes& b, const QString& s)
    {
        u16(b, unsigned(s.size()));
        ucs2(b, s);
    }

    static unsigned le16(const Bytes& b, size_t i)
    {
        return i + 1 < b.size() ? unsigned(uint8_t(b[i])) | unsigned(uint8_t(b[i + 1])) << 8 : 0;
    }
    static uint32_t le32(const Bytes& b, size_t i) { return le16(b, i) | uint32_t(le16(b, i + 2)) << 16; }

    static QString texto(const Bytes& b, size_t inicio, size_t caracteres, bool senha = false)
    {
        QString s;
        for (size_t i = 0; i < caracteres && inicio + 2 * i + 1 < b.size(); ++i) {
            uint8_t lo = uint8_t(b[inicio + 2 * i]), hi = uint8_t(b[inicio + 2 * i + 1]);
            if (senha) {
                // Each byte travels with its halves swapped and XOR 0xA5.
                const auto desfaz = [](uint8_t x) {
                    x ^= 0xA5;
                    return uint8_t((x << 4) | (x >> 4));
                };
                lo = desfaz(lo);
                hi = desfaz(hi);
            }
            s += QChar(char16_t(lo | hi << 8));
        }
        return s;
    }

    static LoginTds leLogin(const Bytes& b)
    {
        const auto campo = [&](size_t i, bool senha = false) {
            return texto(b, le16(b, 36 + 4 * i), le16(b, 38 + 4 * i), senha);
        };
        LoginTds l;
        l.maquina = campo(0);
        l.utilizador = campo(1);
        l.senha = campo(2, true);
        l.aplicacao = campo(3);
        l.servidor = campo(4);
        l.biblioteca = campo(6);
        l.lingua = campo(7);
        l.base = campo(8);
        return l;
    }

    static Bytes respostaPreLogin()
    {
        // VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS.
        const unsigned char opcoes[][2] = {{0, 6}, {1, 1}, {2, 1}, {3, 4}, {4, 1}};
        Bytes b;
        unsigned desvio = 5 * 5 + 1;
        for (const auto& o : opcoes) {
            u8(b, o[0]);
            b += char(desvio >> 8);
            b += char(desvio & 0xFF);
            b += char(0);
            b += char(o[1]);
            desvio += o[1];
        }
        u8(b, 0xFF);
        b += Bytes("\x0b\x00\x0c\x38\x00\x00", 6); // 11.0.3128
        u8(b, 2);
        u8(b, 0);
        u32(b, 0);
        u8(b, 0);
        return b;
    }

    static void done(Bytes& b, unsigned token, unsigned estado, uint64_t linhas = 0)
    {
        u8(b, token);
        u16(b, estado);
        u16(b, 0);
        u64(b, linhas);
    }

    static Bytes respostaLogin(bool aceita)
    {
        Bytes b;
        if (aceita) {
            Bytes ack;
            u8(ack, 1);
            ack += Bytes("\x73\x0b\x00\x03", 4); // TDS 7.3B
            bVarchar(ack, QStringLiteral("Microsoft SQL Server"));
            ack += Bytes("\x0b\x00\x0c\x38", 4);
            u8(b, 0xAD);
            u16(b, unsigned(ack.size()));
            b += ack;
            done(b, 0xFD, 0);
        } else {
            Bytes erro;
            u32(erro, 18456);
            u8(erro, 1);
            u8(erro, 14);
            usVarchar(erro, QStringLiteral("Login failed."));
            bVarchar(erro, QString());
            bVarchar(erro, QString());
            u32(erro, 1);
            u8(b, 0xAA);
            u16(b, unsigned(erro.size()));
            b += erro;
            done(b, 0xFD, 0x02);
        }
        return b;
    }

    // One datetime column, one row: the first of January 2024, noon.
    static Bytes linhaRelogio()
    {
        Bytes b;
        u8(b, 0x81);
        u16(b, 1);
        u32(b, 0);
        u16(b, 0x01); // nullable
        u8(b, 0x6F);  // DATETIMN
        u8(b, 8);
        bVarchar(b, QString());
        u8(b, 0xD1);
        u8(b, 8);
        u32(b, 45290);           // days since 1900-01-01
        u32(b, 12 * 3600 * 300); // 1/300 s since midnight
        return b;
    }

    // An error with `mensagem`, ending the request.
    static Bytes respostaErro(bool rpc, const QString& mensagem)
    {
        Bytes erro;
        u32(erro, 50000);
        u8(erro, 1);
        u8(erro, 16);
        usVarchar(erro, mensagem);
        bVarchar(erro, QString());
        bVarchar(erro, QString());
        u32(erro, 1);
        Bytes b;
        u8(b, 0xAA);
        u16(b, unsigned(erro.size()));
        b += erro;
        done(b, rpc ? 0xFE : 0xFD, 0x02);
        return b;
    }

    // The answer to a request: the clock to one that asks for it, else no
    // rows; for a statement prepared, its handle too.
    static Bytes resposta(bool rpc, const QString& pedido, uint32_t handle = 0)
    {
        const bool relogio = pedido.contains(QStringLiteral("NOW"), Qt::CaseInsensitive)
                             || pedido.contains(QStringLiteral("getdate"), Qt::CaseInsensitive);
        Bytes b = relogio ? linhaRelogio() : Bytes();
        if (!rpc) {
            done(b, 0xFD, relogio ? 0x10 : 0, relogio ? 1 : 0);
            return b;
        }
        if (relogio) done(b, 0xFF, 0x10, 1);
        u8(b, 0x79);
        u32(b, 0);
        if (handle) {
            // The output parameter @handle: an int.
            u8(b, 0xAC);
            u16(b, 0);
            bVarchar(b, QStringLiteral("@handle"));
            u8(b, 0x01);
            u32(b, 0);
            u16(b, 0);
            u8(b, 0x26);
            u8(b, 4);
            u8(b, 4);
            u32(b, handle);
        }
        done(b, 0xFE, 0);
        return b;
    }

    // Where a request's own bytes start, after its headers.
    static size_t depoisCabecalhos(const Bytes& b)
    {
        const uint32_t cabecalhos = le32(b, 0);
        return cabecalhos >= 4 && cabecalhos <= b.size() ? cabecalhos : 0;
    }

    // Remote procedures that SQL Server knows by number.
    static constexpr unsigned SP_PREPARE = 11, SP_EXECUTE = 12, SP_PREPEXEC = 13, SP_UNPREPARE = 15;

    struct Pedido {
        QString texto;       // a batch's text; a procedure's name and its text parameters
        QString parametros;  // those text parameters
        unsigned proc = 0;   // the procedure's number, when SQL Server knows it
        uint32_t handle = 0; // the value of its first whole-number parameter
    };

    static Pedido lePedido(int tipo, const Bytes& b)
    {
        Pedido p;
        size_t i = depoisCabecalhos(b);
        if (tipo == 0x01) {
            p.texto = texto(b, i, (b.size() - i) / 2);
            return p;
        }
        const unsigned nome = le16(b, i);
        if (nome == 0xFFFF) {
            p.proc = le16(b, i + 2);
            p.texto = QStringLiteral("proc %1").arg(p.proc);
            i += 4;
        } else {
            p.texto = texto(b, i + 2, nome);
            i += 2 + 2 * size_t(nome);
            const std::pair<const char*, unsigned> porNome[] = {{"sp_prepare", SP_PREPARE},
                                                                {"sp_execute", SP_EXECUTE},
                                                                {"sp_prepexec", SP_PREPEXEC},
                                                                {"sp_unprepare", SP_UNPREPARE}};
            for (const auto& [n, numero] : porNome)
                if (p.texto.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) p.proc = numero;
        }
        i += 2; // options
        bool inteiro = false;
        while (i < b.size()) {
            i += 1 + 2 * size_t(uint8_t(b[i])); // the parameter's name
            i += 1;                             // its status
            if (i >= b.size()) break;
            const unsigned tipoValor = uint8_t(b[i++]);
            if (tipoValor == 0xE7) { // NVARCHAR
                const unsigned maximo = le16(b, i);
                i += 2 + 5;
                if (maximo == 0xFFFF) { // in chunks
                    i += 8;
                    for (uint32_t n; (n = le32(b, i)) != 0 && i < b.size(); i += 4 + n)
                        p.parametros += QLatin1Char(' ') + texto(b, i + 4, n / 2);
                    i += 4;
                } else {
                    const unsigned n = le16(b, i);
                    if (n != 0xFFFF) p.parametros += QLatin1Char(' ') + texto(b, i + 2, n / 2);
                    i += 2 + (n == 0xFFFF ? 0 : n);
                }
            } else if (tipoValor == 0x63) { // NTEXT
                i += 4 + 5;
                const uint32_t n = le32(b, i);
                i += 4;
                if (n == 0xFFFFFFFF) continue; // Null
                p.parametros += QLatin1Char(' ') + texto(b, i, n / 2);
                i += n;
            } else if (tipoValor == 0x26) { // INTN
                i += 1;
                const unsigned n = i < b.size() ? uint8_t(b[i]) : 0;
                if (!inteiro && n == 4) p.handle = le32(b, i + 1);
                inteiro = true;
                i += 1 + n;
            } else {
                break;
            }
        }
        return p;
    }

    // The error message for a request, when it gets one.
    std::optional<QString> erroPara(const QString& pedido) const
    {
        std::lock_guard<std::mutex> l(m_);
        if (guiao_.falhaEm.isEmpty() || !pedido.contains(guiao_.falhaEm, Qt::CaseInsensitive)) return std::nullopt;
        return guiao_.erro;
    }

    bool responde(const QString& pedido)
    {
        std::lock_guard<std::mutex> l(m_);
        if (!guiao_.calaEm.isEmpty() && pedido.contains(guiao_.calaEm, Qt::CaseInsensitive)) guiao_.respostas = 0;
        if (guiao_.respostas >= 0 && respondidos_ >= guiao_.respostas) {
            if (!caladoDesde_) caladoDesde_ = std::chrono::steady_clock::now();
            return false;
        }
        ++respondidos_;
        return true;
    }

    void sessao(int fd)
    {
        int tipo = 0;
        Bytes corpo;
        // The statements prepared on this connection, by handle.
        std::map<uint32_t, QString> preparadas;
        while (!parar_ && leMensagem(fd, tipo, corpo)) {
            if (tipo == 0x12) {
                int pinga;
                {
                    std::lock_guard<std::mutex> l(m_);
                    pinga = guiao_.pingaPreLoginMs;
                }
                envia(fd, 0x04, respostaPreLogin(), pinga);
            } else if (tipo == 0x10) {
                bool aceita, responde;
                int pinga;
                {
                    std::lock_guard<std::mutex> l(m_);
                    logins_.push_back(leLogin(corpo));
                    aceita = guiao_.aceitaLogin;
                    responde = guiao_.respondeLogin;
                    pinga = guiao_.pingaLoginMs;
                }
                if (responde) envia(fd, 0x04, respostaLogin(aceita), pinga);
            } else if (tipo == 0x01 || tipo == 0x03) {
                Pedido p = lePedido(tipo, corpo);
                uint32_t novo = 0;
                if (p.proc == SP_PREPARE || p.proc == SP_PREPEXEC) {
                    novo = ++handles_;
                    preparadas[novo] = p.parametros;
                } else if (p.proc == SP_EXECUTE || p.proc == SP_UNPREPARE) {
                    const auto e = preparadas.find(p.handle);
                    if (e == preparadas.end()) {
                        envia(fd, 0x04,
                              respostaErro(
                                  true,
                                  QStringLiteral("Could not find prepared statement with handle %1.").arg(p.handle)));
                        continue;
                    }
                    p.parametros = e->second;
                    if (p.proc == SP_UNPREPARE) preparadas.erase(e);
                }
                const QString t = p.texto + p.parametros;
                {
                    std::lock_guard<std::mutex> l(m_);
                    pedidos_ << t;
                }
                if (const std::optional<QString> e = erroPara(t))
                    envia(fd, 0x04, respostaErro(tipo == 0x03, *e));
                else if (responde(t))
                    envia(fd, 0x04,
                          p.proc == SP_UNPREPARE ? resposta(true, QString())
                                                 : resposta(tipo == 0x03, p.proc == SP_PREPARE ? QString() : t, novo));
            } else if (tipo == 0x06) {
                if (!responde(QString())) continue;
                Bytes r;
                done(r, 0xFD, 0x20);
                envia(fd, 0x04, r);
            }
        }
        std::lock_guard<std::mutex> l(m_);
        for (int& c : clientes_)
            if (c == fd) c = -1;
        ::close(fd);
    }

    Guiao guiao_;
    int escuta_ = -1;
    int acorda_[2] = {-1, -1};
    quint16 porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> ligacoes_{0};
    std::thread aceita_;
    mutable std::mutex m_;
    std::vector<int> clientes_;
    std::vector<std::thread> sessoes_;
    std::vector<LoginTds> logins_;
    QStringList pedidos_;
    int respondidos_ = 0;
    std::atomic<uint32_t> handles_{0};
    std::optional<std::chrono::steady_clock::time_point> caladoDesde_;
};

// A data source `nome` of the driver manager's own files for a FreeTDS
// connection to the local port `porta`: an odbc.ini of its own, named by
// ODBCINI while it lives.
class FonteDeDadosTds {
public:
    FonteDeDadosTds(const QString& nome, quint16 porta)
    {
        QFile f(pasta_.filePath(QStringLiteral("odbc.ini")));
        escrita_ = pasta_.isValid() && f.open(QIODevice::WriteOnly)
                   && f.write(QStringLiteral("[%1]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=%2\nTDS_Version=7.3\n")
                                  .arg(nome)
                                  .arg(porta)
                                  .toUtf8())
                          > 0;
        f.close();
        odbcIni_.emplace("ODBCINI", QFile::encodeName(f.fileName()));
    }
    bool escrita() const { return escrita_; }

private:
    QTemporaryDir pasta_;
    bool escrita_ = false;
    std::optional<teste::VariavelAmbiente> odbcIni_;
};

} // namespace vorn::testes
