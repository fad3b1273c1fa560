#pragma once
// The one route of the program: table rotas of the local database, one row
// per waypoint, numbered 1..n by `ordem` (a 16-bit whole number) without gaps
// or repeats.
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vorn::navegacao {

// The largest order number that `ordem` holds: a route has at most this many
// waypoints.
inline constexpr int ORDEM_MAXIMA = 32767;

struct PontoRota {
    int ordem = 0;
    QString nome, tipo, lat, lon;  // Null texts read empty
    // Gauss-Militar metres; none when the row holds no usable number.
    std::optional<double> x, y;

    bool temPosicao() const { return x && y; }
};

// What a new waypoint holds.
struct NovoPonto {
    QString nome, tipo, lat, lon;
    double x = 0, y = 0;
};

class Rota {
public:
    explicit Rota(QSqlDatabase local) : bd_(std::move(local)) {}

    // Every waypoint in ascending order. Throws platform::DbError.
    std::vector<PontoRota> pontos() const;
    // The waypoint numbered `ordem`; none when there is no such row. Throws
    // platform::DbError.
    std::optional<PontoRota> ponto(int ordem) const;
    // Appends after the last waypoint (ordem = largest + 1, 1 in an empty
    // route) and gives its number. A route whose largest number is already
    // ORDEM_MAXIMA is refused with platform::DbError 6, and nothing is written.
    // Throws platform::DbError when the table cannot be read or written.
    int acrescenta(const NovoPonto& p);

    // Editing. Each change is one transaction that leaves the route numbered
    // 1..n in its order; a failure leaves it as it was. A waypoint is named
    // by its number (the first row of that number, should the table hold
    // two). Throws platform::DbError.
    enum class Edicao {
        Feita,
        SemPonto,  // no waypoint with that number
        NoInicio,  // the first cannot move up
        NoFim,     // the last cannot move down
    };
    // Deletes the waypoint; those after it move up one number.
    Edicao elimina(int ordem);
    // Deletes every waypoint.
    void limpa();
    // Swaps the waypoint with the one before it / after it.
    Edicao sobe(int ordem);
    Edicao desce(int ordem);

private:
    // Runs `muda` on the waypoints' row ids in route order inside one
    // transaction, then numbers them 1..n as `muda` left them.
    Edicao edita(int ordem, const std::function<Edicao(std::vector<qint64>& linhas, std::size_t i)>& muda);

    QSqlDatabase bd_;
};

// Tells the operator which waypoints hold no usable position (they get no
// leg and no place on the map); nothing when every one has one.
void avisaSemPosicao(const std::vector<PontoRota>& pontos);

} // namespace vorn::navegacao
