#pragma once
// What every resource list shares: the list that a fill makes (a plain model
// that any window shows in its list control), the airstrip filter, the plane
// distance with its three forms, the texts of the values and the failure rule
// of a fill.
//
// A fill never throws: a database that cannot be opened, a missing table or
// column, or any other failure is shown to the operator as "number -
// description" and gives a list emptied of its rows, so that an older list is
// never taken for the current one.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vorn::recursos {

// Gives the open connection of a database; throws platform::DbError when it
// cannot be opened (a missing file, a damaged one).
using AbreBase = std::function<QSqlDatabase()>;

// Width of a column: fixed twips, or a share of the list's width at the fill
// (never following a later resize).
struct Largura {
    static Largura twips(int t) { return {double(t), false}; }
    static Largura parte(double p) { return {p, true}; }
    // Width in twips of the column in a list `larguraLista` twips wide.
    int emTwips(int larguraLista) const;

    double valor = 0;
    bool fraccao = false;
};

struct Coluna {
    QString cabecalho;
    Largura largura;
};

// One row: its tag (the key of what it shows), its text and its sub-items.
struct Linha {
    QVariant tag;
    QString texto;
    QStringList subitens;
    QString dica;  // tool tip; empty for none
    // The stored row it shows (its rowid), where rows may share a key;
    // invalid for none.
    QVariant linha = QVariant();
};

// What a fill does to the list control.
enum class Efeito {
    Intacta,    // the list stays exactly as it was
    SemLinhas,  // every row removed, the columns kept
    Nova,       // columns and rows replaced by those of the fill
};

struct Lista {
    Efeito efeito = Efeito::Intacta;
    std::vector<Coluna> colunas;
    std::vector<Linha> linhas;
    double tamanhoLetra = 0;  // point size of the list's font; 0 keeps it
};

// ---- Kind filters

// The condition on the SQL column `coluna` that keeps the rows of kind `a`
// when `comA` and of kind `b` when `comB`, kinds compared without regard to
// letter case: empty when both are kept, those of another kind when neither.
// `a` and `b` are the program's own constants, written into the SQL text.
QString condicaoTipos(const QString& coluna, const QString& a, const QString& b, bool comA, bool comB);

// The condition on table pistas_geral for the flags airstrips, helipads and
// CMAs only ("WHERE ..." or empty for every strip). Kinds compare without
// regard to letter case; a strip without a kind passes only the conditions
// that do not test the kind.
QString filtroPistas(bool pistas, bool helipistas, bool soCma);

// ---- Plane distance

// SQL text of the squared plane distance of a row's `colunaX`, `colunaY`
// from an origin bound as valoresOrigem(): Null for a row without a usable
// position (a Null, a text or an infinite coordinate).
QString expressaoDistancia(const QString& colunaX = QStringLiteral("x"),
                           const QString& colunaY = QStringLiteral("y"));
QVariantList valoresOrigem(double x, double y);
// The distance in metres of a squared distance read back; none for Null.
std::optional<double> distanciaMetros(const QVariant& quadrado);

enum class FormaDistancia { MetrosInteiros, KmInteiros, KmExactos };
// Whole forms are cut toward zero: 1999.9 m is 1 whole km.
double formaDistancia(double metros, FormaDistancia forma);

// Rows are ranked by exact distance, those without a position last, then in
// stored order.
inline const QString ORDEM_DISTANCIA = QStringLiteral(" ORDER BY d2 NULLS LAST, rowid");

// ---- Texts of values

// Null: empty; a number in default number text; anything else as it is. A
// number that is not finite (an infinity stored by another program) is
// damaged: empty too, never "Inf" (see AvisoNaoFinitos).
QString textoValor(const QVariant& v);
// Whether a stored value is a number that is not finite.
bool naoFinito(const QVariant& v);
// A Yes/No column: Null empty, 0 False, anything else True.
QString textoSimNao(const QVariant& v);
// A stored number: none for Null, a text that is no number or a non-finite value.
std::optional<double> numeroFinito(const QVariant& v);
// A row named in a notice: its name, else its key.
QString nomeOuChave(const QVariant& nome, const QVariant& chave);

// ---- Filling

// Runs a fill with the hourglass shown. A failure is shown ("number -
// description") and the list loses its rows, keeping its columns.
Lista preencheLista(const std::function<Lista()>& fill);

// Names in a notice: the first ten joined by ", ", then how many more.
QString listaDeNomes(const QStringList& nomes);

// Rows of a fill that hold a Null where a value is needed (a position, a
// name): named in one notice after the fill, not one box per row.
class AvisoNull {
public:
    explicit AvisoNull(QString motivo) : motivo_(std::move(motivo)) {}
    void junta(const QString& nome) { nomes_ << nome; }
    bool vazio() const { return nomes_.isEmpty(); }
    // "94 - Utilização inválida de Null: <motivo>: name, name." (the first
    // ten names and how many more).
    QString texto() const;
    void mostra() const;

private:
    QString motivo_;
    QStringList nomes_;
};

// Rows of a fill that show a value that is a number but not finite (shown
// empty): named in one notice after the fill.
class AvisoNaoFinitos {
public:
    // Names the row when any of `valores` is not finite.
    void confere(const QString& nome, std::initializer_list<QVariant> valores);
    void confere(const QString& nome, const QVariantList& valores);
    // "Linhas com valores que não são números finitos, mostrados em branco:
    // name, name." (the first ten names and how many more).
    void mostra() const;

private:
    QStringList nomes_;
};

// Why a row is listed last and without distance.
inline const QString SEM_POSICAO = QStringLiteral("sem coordenadas x, y, no fim da lista e sem distância");

} // namespace vorn::recursos
