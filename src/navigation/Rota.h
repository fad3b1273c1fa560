#pragma once
// The one route of the program: table rotas of the local database, one row
// per waypoint, numbered 1..n by `ordem` (a 16-bit whole number) without gaps
// or repeats. Other programs write the table too: a route read with repeated
// or missing numbers is shown in their order (then stored order), and a row
// whose number is damaged stays out of the route until the next change,
// which numbers every row 1..n, the damaged ones after the others.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::navegacao {

// The largest order number that `ordem` holds: a route has at most this many
// waypoints.
inline constexpr int ORDEM_MAXIMA = 32767;

// A waypoint as the route list shows it: the row of table rotas it was read
// from (its rowid), and the order number, name and position it had then. An
// action acts on the row only while it still holds all of them: another
// program may rewrite the route (row ids start again) or VACUUM the table
// (row ids renumbered). Two rows of the same number are two waypoints.
struct IdPonto {
    qint64 linha = 0;
    int ordem = 0;
    QString nome;               // as read (Null empty)
    std::optional<double> x, y; // as read (none: no usable number)
    bool operator==(const IdPonto&) const = default;
};

// Told when the waypoint chosen no longer holds what the list shows.
inline const QString MSG_ROTA_MUDOU =
    QStringLiteral("A rota mudou desde que foi mostrada: foi lida de novo. Seleccione o ponto outra vez!...");

struct PontoRota {
    qint64 linha = 0; // rowid
    int ordem = 0;
    QString nome, tipo, lat, lon; // Null texts read empty
    // Gauss-Militar metres; none when the row holds no usable number (a
    // Null, a text, a non-finite value).
    std::optional<double> x, y;
    bool xNulo = false, yNulo = false; // why there is none: a Null
    bool emWgs84 = false;              // the position has a place in WGS84

    bool temPosicao() const { return x && y; }
    IdPonto id() const { return {linha, ordem, nome, x, y}; }
};

// A row whose `ordem` is not a 32-bit whole number (Null, a text, a
// fraction, a number beyond the range).
struct PontoDanificado {
    qint64 linha = 0;
    QString nome;
    QString ordem; // the stored value as the operator reads it
};

struct LeituraRota {
    std::vector<PontoRota> pontos;            // in route order
    std::vector<PontoDanificado> danificados; // in stored order
};

// What a new waypoint holds.
struct NovoPonto {
    QString nome, tipo, lat, lon;
    double x = 0, y = 0;
};

// The order number of a stored `ordem`; none when it is damaged.
std::optional<int> ordemValida(const QVariant& v);

class Rota {
public:
    explicit Rota(QSqlDatabase local) : bd_(std::move(local)) {}

    // Every waypoint in route order, and the rows left out. Throws
    // platform::DbError when the table cannot be read.
    LeituraRota le() const;
    // The waypoints alone.
    std::vector<PontoRota> pontos() const { return le().pontos; }
    // The waypoint `id`: its row, while it still holds that number, name and
    // position; none otherwise. With `xy`, the row's x and y as stored.
    // Throws platform::DbError.
    std::optional<PontoRota> ponto(const IdPonto& id, std::pair<QVariant, QVariant>* xy = nullptr) const;
    // Appends after the last waypoint and gives its number: the route is
    // first numbered 1..n where it is not, so the new one is n + 1. A route
    // of ORDEM_MAXIMA waypoints is refused with platform::DbError 6, and
    // nothing is written. Throws platform::DbError when the table cannot be
    // read or written.
    int acrescenta(const NovoPonto& p);

    // Editing. Each change is one transaction that leaves the route numbered
    // 1..n in its order; a failure leaves it as it was. Throws
    // platform::DbError.
    enum class Edicao {
        Feita,
        SemPonto, // the waypoint's row no longer holds it (Rota::ponto)
        NoInicio, // the first cannot move up
        NoFim,    // the last cannot move down
    };
    // Deletes the waypoint; those after it move up one number.
    Edicao elimina(const IdPonto& id);
    // Deletes every waypoint.
    void limpa();
    // Swaps the waypoint with the one the list shows before it / after it
    // (none: the list shows it first / last). The neighbour's row must still
    // hold it and be next to it in the route, as the waypoint's own
    // (SemPonto otherwise, nothing changed): another program may have put a
    // waypoint between them, or taken one away.
    Edicao sobe(const IdPonto& id, const std::optional<IdPonto>& anterior);
    Edicao desce(const IdPonto& id, const std::optional<IdPonto>& seguinte);

private:
    // Inside one transaction: the rows' ids in route order (the damaged ones
    // last), `muda` run on them with the place i of `id` and the number n of
    // waypoints (the rows before the damaged ones), then every row numbered
    // 1..n as `muda` left them.
    Edicao edita(const IdPonto& id,
                 const std::function<Edicao(std::vector<qint64>& linhas, std::size_t i, std::size_t n)>& muda);
    // Whether the route's row `linha` (none: no row there) holds the
    // waypoint that the list shows there (none: no waypoint).
    bool comoMostrado(std::optional<qint64> linha, const std::optional<IdPonto>& mostrado) const;

    QSqlDatabase bd_;
};

// Tells the operator which rows were left out of the route and which
// waypoints hold no usable position (they get no leg and no place on the
// map): one notice for each kind of damage, told when the rows it names
// differ from those it named last; nothing when there is none.
void avisaDanos(const LeituraRota& rota);

} // namespace vorn::navegacao
