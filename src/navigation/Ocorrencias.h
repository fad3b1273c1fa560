#pragma once
// The active occurrences of a district, read from its occurrence server:
// the query, its reading off the interface thread, the list LvFogos that it
// fills and the map of the listed occurrences.
#include "navigation/OcorrenciasPrazo.h"
#include "platform/Lista.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace vorn::navegacao {

// Seconds that the opening of a connection gets (the connection, the login
// and the driver's own set-up statements, whatever the server sends
// meanwhile), and that everything after it gets (the clock, the query and
// its rows). A read ends within their sum, whatever the server does.
inline constexpr int PRAZO_LIGACAO = 10;
inline constexpr int PRAZO_CONSULTA = 60;

struct Prazos {
    int ligacao = PRAZO_LIGACAO;
    int consulta = PRAZO_CONSULTA;
};

// Days back from the server's clock that an occurrence stays active.
inline constexpr int DIAS_ACTIVAS = 10;

// The nature condition of the "Tipos IF" and "Tipos Outros" boxes on
// CODIGONATUREZAOCORRENCIA (with the table alias "o."): empty with both,
// 1100 to 1300 with fires only, outside it with others only, 0 with neither.
QString condicaoNatureza(bool fogos, bool outros);

// The query text, one that SQL Server and PostgreSQL both take: the open,
// not annulled, not false-alarm occurrences with a state and a severity row,
// from the time bound as its one parameter on, of the nature asked, with the
// six columns that the list shows (number, nature, council, place, WGS84
// latitude and longitude texts), in the order the server gives.
QString consultaOcorrencias(bool fogos, bool outros);

struct Ocorrencia {
    QString numero, tipo, concelho, local; // Null read as empty
    // Gauss-Militar whole metres; none when the WGS84 texts cannot be read.
    std::optional<double> x, y;
};

// The Gauss-Militar point of an occurrence's WGS84 texts ("N39º40'12.5''",
// "W8º7'59.182''"), read as the coordinate entry reads them: the letter in
// either case, or none (north and west), each number up to where the number
// reader stops, what follows the seconds not read, minutes or seconds of 60
// the next degree or minute. Its own hemisphere may stand before the degrees
// in any form ("(N)", "N:", "N.", "Norte", "(W)", "Oeste"); minutes may be
// marked "′", "’" or "´" before seconds marked "''"; a decimal comma in any
// piece is the decimal it stands for ("N39,5º0'0''" is 39.5 degrees, "12,5''"
// 12.5 seconds). None for a Null text, one without its "º" or "''" (from
// which the reading takes nothing) or that the reading refuses (a mark out
// of order), one plainly wrong: naming another hemisphere in any form or
// place ("S38º...", "(S)38º...", "38º34'12''S.", "(E)", "Sul", "Leste"),
// with a piece that does not begin with its number after blanks (another
// word or anything else before it: "Lat 38º...", "N38º:34'...", "W8º0'a10''",
// or no number at all: "N39º40''"), with a sign, with degrees of 90 or 180
// and beyond or minutes or seconds beyond 60, with a decimal comma in a
// piece that is then not one number, with a number that the reader would
// not take at all (after a space other than a blank, tab or line feed, or in
// other digits), or whose point does not lead back to it (its WGS84 position
// more than 3 m away: far from the mainland the projection no longer holds).
std::optional<std::pair<double, double>> posicaoOcorrencia(const QVariant& latitude, const QVariant& longitude);

// A value read from a server as the list shows it: Null empty, a whole
// number with every digit (a decimal column read as text with
// QSql::HighPrecision, `tipoColuna` Double, included), any other number in
// default number text, a text as it stands.
QString textoDoServidor(const QVariant& valor, QMetaType tipoColuna);

// An occurrence named in a notice: its number; without one, its place and
// council.
QString nomeOcorrencia(const QString& numero, const QString& concelho, const QString& local);

struct LeituraOcorrencias {
    enum class Estado {
        Lida,
        LigacaoInvalida, // the connection string cannot be used (erro says why)
        Inacessivel,     // the server could not be reached or refused the login
        ConsultaFalhou,  // the query failed or ran out of time
    };
    Estado estado = Estado::Lida;
    std::vector<Ocorrencia> ocorrencias;
    QString erro;             // the reason, never showing a password
    bool semResposta = false; // the server did not answer in time
};

// A connection to a district's server, kept between reads on the thread
// that made them (Qt SQL connections stay on their thread).
class LigacaoServidor {
public:
    LigacaoServidor();
    ~LigacaoServidor();
    LigacaoServidor(const LigacaoServidor&) = delete;
    LigacaoServidor& operator=(const LigacaoServidor&) = delete;

    // Reads the active occurrences from the server of `ligacao` (see
    // ligacaoOdbc), the ten-day limit taken from the server's own clock.
    // The opening of a connection ends within prazos.ligacao, however slowly
    // the server keeps answering, and the statements after it within
    // prazos.consulta; the read ends within their sum: a server that has not
    // answered by then ends it as Inacessivel (while opening) or
    // ConsultaFalhou with semResposta. The connection of the last read is used
    // again for the same `ligacao` (opened anew, within the same bound, when
    // the server has dropped it); a failed read closes it. Never throws.
    LeituraOcorrencias le(const QString& ligacao, bool fogos, bool outros, const Prazos& prazos = {});
    void fecha();
    // Lets go of what the driver keeps of the last read's result (every row
    // of it read): done after the rows are handed over, or by the next read.
    void largaResultado();
    // From another thread: the read running now ends at once, as one that
    // got no answer, and so does any later one.
    void interrompe() { prazo_.interrompe(); }

private:
    bool abre(const QString& ligacao, const QString& odbc, const Prazos& prazos, Relogio::time_point fim,
              LeituraOcorrencias& r);
    LeituraOcorrencias consultas(bool fogos, bool outros, const Prazos& prazos, Relogio::time_point fim);

    // The statements of the connection, prepared at their first read and
    // run again at the later ones.
    struct Instrucoes;

    QString nome_;    // Qt SQL connection name; empty when closed
    QString ligacao_; // the setting it was opened for
    std::unique_ptr<Instrucoes> instrucoes_;
    PrazoLigacao prazo_;
};

// One read on a connection of its own, closed before it returns.
LeituraOcorrencias leOcorrencias(const QString& ligacao, bool fogos, bool outros, const Prazos& prazos = {});

// The list LvFogos: columns "Nº", "Tipo", "Concelho", "Local", "x", "y"
// (0.14, 0.14, 0.32, 0.31, 0.31, 0.31 of the list's width), one row per
// occurrence without tag, x and y empty for an occurrence without position.
platform::Lista listaOcorrencias(const std::vector<Ocorrencia>& ocorrencias);

// What the operator is told after a read of district `codigo`; empty when
// it was read.
QString mensagemLeitura(const LeituraOcorrencias& leitura, const QString& codigo);

// What a refresh reads: the district in cmbCDOS, its connection and the
// nature boxes.
struct PedidoOcorrencias {
    QString codigo, ligacao;
    bool fogos = true, outros = false;
    bool operator==(const PedidoOcorrencias&) const = default;
};

// listaOcorrenciasActivas: the refresh of LvFogos, read on a thread of its
// own (keeping the district's connection between refreshes) with the
// hourglass shown. One read runs at a time, and the last refresh asked for
// always runs, once. Its rows without a position are told when they differ
// from those told last, not at every refresh.
class ListaOcorrenciasActivas : public QObject {
    Q_OBJECT
public:
    explicit ListaOcorrenciasActivas(QObject* pai = nullptr, Prazos prazos = {});
    ~ListaOcorrenciasActivas() override;

    // Asks for a refresh of district `codigo` (the combo's text) on its
    // connection `ligacao`. A text that is no code, or a district without a
    // connection, is told to the operator at once and gives an empty list.
    // While a read runs the request waits for it, replacing any request that
    // waited before, and runs when it ends; the read running gives no list
    // then, unless it is of the very same request. True when it was handled
    // now, false when it waits.
    bool listaOcorrenciasActivas(const QString& codigo, const QString& ligacao, bool fogos, bool outros);
    bool emCurso() const { return emCurso_; }
    // The district changed: the read running now ends without a list and
    // without a message, and a request that waited for it is dropped.
    void descarta();

signals:
    // The list to show: the occurrences read, or columns without rows when
    // the server could not be read (after the operator was told why).
    void terminou(const vorn::platform::Lista& lista);

private:
    void inicia(const PedidoOcorrencias& pedido);
    void acaba(const LeituraOcorrencias& leitura, const PedidoOcorrencias& pedido);

    Prazos prazos_;
    bool emCurso_ = false;
    bool descartada_ = false;
    std::optional<PedidoOcorrencias> pendente_;
    QThread* fio_;
    QObject* contexto_;         // lives on fio_: what runs there
    LigacaoServidor* servidor_; // read on fio_ only
};

// The map of the listed occurrences ("Mostrar"): one placemark per row, in
// the list's order, named after its council, every text escaped; a row
// without x and y is left out (named in a notice when those rows change).
// Written to "temp.kml" and handed to the viewer (a list without rows gives
// a map without placemarks). False when it was not written.
bool mostraOcorrenciasKml(const std::vector<platform::Linha>& linhas);

} // namespace vorn::navegacao
