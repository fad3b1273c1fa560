#pragma once
// The toponymy search and the district and council pickers' lookups.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {
class TabelaToponimos;
}

namespace vorn::place {

struct PedidoPesquisa {
    QString distrito;        // ComDistrito's text
    QString concelho;        // ComConcelho's text
    bool porConcelho = true; // CKConcelho ticked
    QString letras;          // as typed; "*", "?", "#" and "[...]" keep their Jet meaning
    bool meioPalavra = true; // "Meio" (else "Ini.")
};

struct NoToponimo {
    qint64 id = 0;
    QString texto;
    QString chave() const { return QStringLiteral("N") + QString::number(id); }
};

struct ResultadoPesquisa {
    bool encontrou = false;
    QString textoRaiz; // "Concelho: ..." or "Não Foram encontrados locais!..."
    std::vector<NoToponimo> nos;
};

inline const QString NADA_ENCONTRADO = QStringLiteral("Não Foram encontrados locais!...");

// The toponyms a search found, in its order, each one's text written when it
// is read: the results tree reads only the nodes it measures and shows.
class ListaToponimos {
public:
    ListaToponimos() = default;
    // Nodes whose texts are written already.
    explicit ListaToponimos(std::vector<NoToponimo> nos);
    // Rows of the table (kept as it is while the list is), their parishes by code.
    ListaToponimos(std::shared_ptr<const TabelaToponimos> tabela, std::vector<std::uint32_t> linhas,
                   QHash<qint64, QString> freguesias);

    std::size_t size() const { return tabela_ ? linhas_.size() : escritos_.size(); }
    qint64 id(std::size_t k) const;
    // "<name> / <parish>(<kind>)", or "<name> / <kind>" without a parish.
    QString texto(std::size_t k) const;
    // Writes the texts of the first n nodes ahead, in one pass.
    void escreveAte(std::size_t n);

private:
    QString escreve(std::size_t k) const;

    std::vector<NoToponimo> escritos_;
    std::vector<QString> primeiros_; // the texts of the first rows, written ahead
    std::shared_ptr<const TabelaToponimos> tabela_;
    std::vector<std::uint32_t> linhas_;
    QHash<qint64, QString> freguesias_;
};

// A search's answer as ResultadoPesquisa, its nodes' texts written as they are read.
struct ResultadoLista {
    bool encontrou = false;
    QString textoRaiz;
    ListaToponimos nos;
};

// Runs the search on the toponymy database. Throws platform::DbError.
ResultadoPesquisa pesquisaToponimos(const QSqlDatabase& db, const PedidoPesquisa& pedido);
// The same search, no text written yet. Throws platform::DbError.
ResultadoLista listaToponimos(const QSqlDatabase& db, const PedidoPesquisa& pedido);

// Code DD of the first district with this name (any letter case), empty if none.
QString codigoDistrito(const QSqlDatabase& db, const QString& nomeDistrito);

// The councils of the named district in table order (every council when
// the district is unknown). Throws platform::DbError.
QStringList concelhosDoDistrito(const QSqlDatabase& db, const QString& nomeDistrito);

// The INE council code typed in "INE (DDCC)".
struct ResultadoINE {
    enum Estado { Ignorado, SemDistrito, SemConcelho, Encontrado };
    Estado estado = Ignorado;
    QString distrito; // desig of the district found
    QString concelho; // desig of the council found
    // Texts of LBDis and LBConc; meaningless when Ignorado.
    QString LBDis() const;
    QString LBConc() const;
};
ResultadoINE procuraCodigoINE(const QSqlDatabase& db, const QString& texto);

// A toponym row of table continente.
struct LinhaToponimo {
    qint64 id = 0;
    QString xx, yy; // the stored values as text (empty when Null)
    QString Ine;
    QString nome;
};

// The toponym id a tree node stands for (Tag 2: its key "N<id>"; Tag 3: its
// parent's key); nothing for the root, the nothing-found node or another tag.
std::optional<qint64> idDoNo(int tag, const QString& chave, const QString& chavePai);

// The row of the toponym, nothing when it is no longer in the table.
// Throws platform::DbError.
std::optional<LinhaToponimo> lerToponimo(const QSqlDatabase& db, qint64 id);

} // namespace vorn::place
