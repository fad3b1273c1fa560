#pragma once
// What a benchmark's peer that keeps a table in memory asks at each call, as
// the program asks it before it uses what it keeps: whether no other
// connection has committed to the file since (PRAGMA data_version) and the
// file at the path is still the one open (device and inode).
#include <QByteArray>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <utility>

namespace vorn::bench {

class Frescura {
public:
    Frescura(sqlite3* db, QByteArray caminho) : caminho_(std::move(caminho))
    {
        sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &versao_, nullptr);
    }
    ~Frescura() { sqlite3_finalize(versao_); }
    Frescura(const Frescura&) = delete;
    Frescura& operator=(const Frescura&) = delete;

    // True when the file is as it was at the last call (never at the first).
    bool igual()
    {
        std::int64_t v = -1;
        if (sqlite3_step(versao_) == SQLITE_ROW) v = sqlite3_column_int64(versao_, 0);
        sqlite3_reset(versao_);
        struct stat st {};
        const bool ficheiro = ::stat(caminho_.constData(), &st) == 0;
        const bool igual = ficheiro && v >= 0 && v == versao_lida_ && st.st_dev == dev_ && st.st_ino == ino_;
        versao_lida_ = v;
        dev_ = ficheiro ? st.st_dev : 0;
        ino_ = ficheiro ? st.st_ino : 0;
        return igual;
    }

private:
    QByteArray caminho_;
    sqlite3_stmt* versao_ = nullptr;
    std::int64_t versao_lida_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace vorn::bench
