#pragma once
// The list that a fill makes: a plain model of columns and rows that any
// window shows in its list control, the texts of the values in its cells and
// the failure rule of a fill.
//
// A fill never throws: a database that cannot be opened, a missing table or
// column, or any other failure is shown to the operator as "number -
// description" and gives a list emptied of its rows, so that an older list is
// never taken for the current one.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace vorn::platform {

// Gives the open connection of a database; throws DbError when it cannot be
// opened (a missing file, a damaged one).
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
    QString dica; // tool tip; empty for none
    // The stored row it shows (its rowid), where rows may share a key;
    // invalid for none.
    QVariant linha = QVariant();
};

// What a fill does to the list control.
enum class Efeito {
    Intacta,   // the list stays exactly as it was
    SemLinhas, // every row removed, the columns kept
    Nova,      // columns and rows replaced by those of the fill
};

struct Lista {
    Efeito efeito = Efeito::Intacta;
    std::vector<Coluna> colunas;
    std::vector<Linha> linhas;
    double tamanhoLetra = 0; // point size of the list's font; 0 keeps it
};

// ---- Texts of values

// A cell's text: Null empty; a floating number in default number text, a
// whole number with every digit; a boolean True or False; anything else as
// it is. A number that is not finite (an infinity stored by another program)
// is damaged: empty too, never "Inf" (see AvisoNaoFinitos).
QString textoCelula(const QVariant& v);
// Whether a stored value is a number that is not finite.
bool naoFinito(const QVariant& v);
// A Yes/No column: Null empty, 0 False, anything else True.
QString textoSimNao(const QVariant& v);
// A stored number: none for Null, a text that is no number or a non-finite value.
std::optional<double> numeroFinito(const QVariant& v);
// A row named in a notice: its name, else its key.
QString nomeOuChave(const QVariant& nome, const QVariant& chave);

// ---- Filling

// Runs a fill, one operator action (platform::AccaoOperador), with the
// hourglass shown. A failure is shown ("number - description") and the list
// loses its rows, keeping its columns.
Lista preencheLista(const std::function<Lista()>& fill);

// Names in a notice: the first ten joined by ", ", then how many more.
QString listaDeNomes(const QStringList& nomes);

// Rows of a fill that hold a Null where a value is needed (a position, a
// name): named in one notice after the fill, not one box per row. The
// notice made at one place of the code is told again only when the rows it
// names change (Messages::rowsChanged), not at every fill.
class AvisoNull {
public:
    explicit AvisoNull(QString motivo, const char* ficheiro = __builtin_FILE(), int linha = __builtin_LINE());
    void junta(const QString& nome) { nomes_ << nome; }
    bool vazio() const { return nomes_.isEmpty(); }
    // "94 - Utilização inválida de Null: <motivo>: name, name." (the first
    // ten names and how many more).
    QString texto() const;
    void mostra() const;

private:
    QString motivo_, aviso_;
    QStringList nomes_;
};

// Rows of a fill that show a value that is a number but not finite (shown
// empty): named in one notice after the fill, told again as AvisoNull's.
class AvisoNaoFinitos {
public:
    explicit AvisoNaoFinitos(const char* ficheiro = __builtin_FILE(), int linha = __builtin_LINE());
    // Names the row when any of `valores` is not finite.
    void confere(const QString& nome, std::initializer_list<QVariant> valores);
    void confere(const QString& nome, const QVariantList& valores);
    void junta(const QString& nome) { nomes_ << nome; }
    // "Linhas com valores que não são números finitos, mostrados em branco:
    // name, name." (the first ten names and how many more).
    void mostra() const;

private:
    QString aviso_;
    QStringList nomes_;
};

} // namespace vorn::platform
