#pragma once
// How the three readers of a district's connection string read it, written
// after their own code (Qt 6's ODBC driver, unixODBC 2.3, FreeTDS 1.3):
// the fuzz target of the connection strings checks the program's strings
// against them.
#include <QString>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn::fuzz {

// Qt's ODBC driver: the connection string it hands to the driver manager
// for a database name (no user or password set apart).
inline QString ligacaoDoQt(const QString& nome)
{
    if (nome.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) return QStringLiteral("FILEDSN=") + nome;
    if (nome.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
        || nome.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        return nome;
    return QStringLiteral("DSN=") + nome;
}

using Pares = std::vector<std::pair<std::string, std::string>>;

// What Qt hands to the driver manager: the string's bytes and its closing
// NUL, counted in its length.
inline std::string entregue(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()) + 1);
}

// The driver manager reads it as a C string: up to the first NUL.
inline std::string bytesC(const std::string& s) { return std::string(s.c_str()); }

inline bool mesmaChave(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// unixODBC's driver manager: keys up to "=" after blanks and ";", a value
// in braces up to the first "}" not doubled ("}}" reads "}"), else up to
// ";". A later key replaces an earlier one in its place; after a DRIVER or
// FILEDSN a DSN is dropped and the other way round.
inline Pares paresUnixOdbc(const std::string& s)
{
    Pares r;
    bool dsn = false, driver = false;
    std::size_t i = 0;
    const std::size_t n = s.size();
    for (;;) {
        while (i < n && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ';')) ++i;
        if (i >= n) break;
        const std::size_t k = i;
        while (i < n && s[i] != '=') ++i;
        if (i >= n) break;
        const std::string chave = s.substr(k, i - k);
        ++i;
        std::string valor;
        if (i < n && s[i] == '{') {
            ++i;
            while (i < n && (s[i] != '}' || (i + 1 < n && s[i + 1] == '}'))) {
                valor += s[i];
                i += s[i] == '}' ? 2 : 1;
            }
            if (i < n) ++i;
        } else {
            const std::size_t v = i;
            while (i < n && s[i] != ';') ++i;
            valor = s.substr(v, i - v);
        }
        if (mesmaChave(chave, "DSN")) {
            if (driver) continue;
            dsn = true;
        } else if (mesmaChave(chave, "DRIVER") || mesmaChave(chave, "FILEDSN")) {
            if (dsn) continue;
            driver = true;
        }
        bool substituida = false;
        for (auto& [c, v] : r)
            if (strcasecmp(c.c_str(), chave.c_str()) == 0) {
                v = valor;
                substituida = true;
                break;
            }
        if (!substituida) r.emplace_back(chave, valor);
    }
    return r;
}

// FreeTDS's ODBC driver, on the length it is given: empty pieces skipped,
// a key after blanks up to "=", a value in braces up to the first "}" that
// ";" follows (or the end), else up to ";"; it stops at a NUL only where a
// key would begin. Every piece in order, as it reads them.
inline Pares paresFreeTDS(const std::string& s)
{
    Pares r;
    const std::size_t n = s.size();
    std::size_t p = 0;
    while (p < n && s[p] != '\0') {
        while (p < n && s[p] == ';') ++p;
        const std::size_t igual = s.find('=', p);
        if (igual == std::string::npos) break;
        while (p < igual && s[p] == ' ') ++p;
        std::string chave = s.substr(p, igual - p);
        if (chave.size() >= 24) chave.clear();
        p = igual + 1;
        std::size_t fim;
        if (p < n && s[p] == '{') {
            ++p;
            fim = p;
            for (;;) {
                fim = s.find('}', fim);
                if (fim == std::string::npos || (fim + 1 != n && s[fim + 1] == ';')) break;
                ++fim;
            }
        } else {
            fim = s.find(';', p);
        }
        if (fim == std::string::npos) fim = n;
        r.emplace_back(chave, s.substr(p, fim - p));
        p = fim;
        if (p >= n) break;
        if (s[p] == '}') ++p;
        ++p;
    }
    return r;
}

// What FreeTDS makes of its SERVER value: "host\instance", or "host,port"
// when the port reads above 0.
struct ServidorFreeTDS {
    std::string maquina, instancia;
    int porta = 0;
};

inline ServidorFreeTDS servidorFreeTDS(const std::string& valor)
{
    ServidorFreeTDS s;
    s.maquina = valor;
    if (const std::size_t b = valor.find('\\'); b != std::string::npos) {
        s.instancia = valor.substr(b + 1);
        s.maquina = valor.substr(0, b);
    } else if (const std::size_t v = valor.find(','); v != std::string::npos && std::atoi(valor.c_str() + v + 1) > 0) {
        s.porta = std::atoi(valor.c_str() + v + 1);
        s.maquina = valor.substr(0, v);
    }
    return s;
}

} // namespace vorn::fuzz
