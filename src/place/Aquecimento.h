#pragma once
// The toponymy file read ahead: what the first fill of the location panel and
// the first toponymy search would read and keep is read in a thread of its
// own, on a connection of its own, and handed to the program's connection of
// the same file, unless the tables it came from were written meanwhile. A
// first use of that connection before the hand-over waits for it.
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace vorn::place {

class Aquecimento {
public:
    // Starts at once; `bd` is the calling thread's open connection, which
    // receives what is read (through that thread's event loop). `pronto`,
    // when given, runs there afterwards with how many items were kept.
    explicit Aquecimento(const QSqlDatabase& bd, std::function<void(int)> pronto = {});
    // Waits for the reading to end.
    ~Aquecimento();
    Aquecimento(const Aquecimento&) = delete;
    Aquecimento& operator=(const Aquecimento&) = delete;

    // The items have been handed over (or dropped).
    bool terminado() const { return terminado_; }

private:
    struct Leitura;
    // On the constructing thread: waits for the reading and hands it over, once.
    void entrega();

    QObject contexto_;
    std::unique_ptr<Leitura> leitura_;
    std::thread thread_;
    bool terminado_ = false;
};

} // namespace vorn::place
