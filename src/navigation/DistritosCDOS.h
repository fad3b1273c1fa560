#pragma once
// The district commands (CDOS) and their occurrence servers: the fixed table
// of the 18 districts, the connection of each district (the installation
// setting ligacoesCDOS, in the form the centres hold: an OLE DB string for
// SQL Server, or an ODBC string of its own), its translation to an ODBC
// string for FreeTDS, and the current district: escolheCDOS, iniciaCDOS and
// the district combo cmbCDOS.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QComboBox;

namespace vorn::navegacao {

struct DistritoCDOS {
    QString codigo;  // "01" .. "18"
    QString nome;    // "Aveiro" .. "Viseu"
};

// The 18 districts in code order (the alphabetical order of their names).
const std::vector<DistritoCDOS>& distritosCDOS();

// The name of the district whose code is exactly `codigo` (case and blanks
// count: "5" and " 05" are no code); none for any other text.
std::optional<QString> nomeDistritoCDOS(const QString& codigo);

// Index 0..17 of the configured code read by its leading digits, blanks
// ignored ("05", "5" and " 5x" give 4); -1 when it does not read 1 to 18.
int indiceCDOSConfigurado(const QString& cpdCodigo);

// "07 - Évora" (the code alone when it is none of the 18).
QString descricaoCDOS(const QString& codigo);

// ---- Connection strings

// One key and value of a connection string, in the order written.
struct ParLigacao {
    QString chave;  // as written, without surrounding blanks
    QString valor;  // unquoted
};

// Splits "key=value;key=value": values may be quoted with '"' or "'" (a
// doubled quote inside stands for one) or, in ODBC strings, with braces ("}}"
// inside stands for "}"); blanks around keys and unquoted values are dropped.
// None when a quote or a brace is left open.
std::optional<std::vector<ParLigacao>> partesLigacao(const QString& ligacao);

// An ODBC value in the standard form (psqlODBC reads it so): in braces, with
// "}" doubled, when it holds ";", "{", "}", "=" or blanks at its ends; as it
// is otherwise. Not for FreeTDS, which undoes no doubling (valorFreeTDS).
QString valorOdbc(const QString& valor);

// A value as FreeTDS reads it back exactly, and as the driver manager
// (unixODBC) reads it too, without a key of its own: as it is when it holds
// no ";" and does not begin with "{"; else in braces, with "}" left single
// (FreeTDS ends a braced value at the first "}" that a ";" follows, and
// undoes no doubling). A braced value must be followed by ";". None for a
// value that no form carries: a NUL (both end the string there), "};", or,
// in braces, a "}" that is not one of a pair (the driver manager ends a
// braced value at the first "}" that no other "}" follows, and would read
// the rest as keys).
std::optional<QString> valorFreeTDS(const QString& valor);

// TDS protocol version given to FreeTDS: with the automatic one it ignores
// the login timeout.
inline constexpr char VERSAO_TDS[] = "7.3";

struct LigacaoOdbc {
    QString odbc;  // the string for the ODBC driver manager; empty on failure
    QString erro;  // why it cannot be used, in Portuguese, without any value
};

// The ODBC string of a district's connection. A string that names its own
// driver or data source ("Driver=", "DSN=", "FileDSN=") is used as it is.
// Otherwise it is an OLE DB string for SQL Server: its "Data Source" (or
// "Server"), either "host,port" or "host\instance" (or a bare host), its
// "Initial Catalog" (or "Database"), "User ID" (or "UID") and "Password"
// (or "PWD") become FreeTDS's SERVER, PORT, DATABASE, UID and PWD, each
// value reaching the server as written (valorFreeTDS), with the fixed TDS
// version and ClientCharset=UTF-8; its other keys are not used. Fails on an
// empty string, an unclosed quote, a missing or empty data source, a server
// name that FreeTDS would split again (a "," left in it), a port that is not
// 1 to 65535, a value that FreeTDS cannot be given whole, and a string that
// Qt's ODBC driver would not hand over as it is (nomeBaseDadosQODBC).
LigacaoOdbc ligacaoOdbc(const QString& ligacao);

// The database name that Qt's ODBC driver hands over as `odbc` itself: the
// driver puts "FILEDSN=" before a name that holds ".dsn", and "DSN=" before
// one that holds neither "DRIVER=" nor "SERVER=" (a string that begins with
// its "DSN=" is given without it); and it hands over the string's closing
// NUL, which FreeTDS reads into the last value unless a ";" ends it (one is
// added). None when no name gives `odbc`.
std::optional<QString> nomeBaseDadosQODBC(const QString& odbc);

// A driver's message for the operator: its words as they stand, or, when it
// could show a password of `ligacao` (the password standing apart from the
// words around it, or a "PWD=" or "Password=" key echoed) or repeats the
// connection string, a fixed text in its place.
QString semSegredos(const QString& texto, const QString& ligacao);

// ---- The current district (cpdCodigo, cpdNome, ligacaoOcorrencias)

// Stores the name and the code in the configuration rows "NomeCPD" and
// "CodigoCPD" (rows that exist; none is added), sets cpdNome and cpdCodigo
// and, for one of the 18 codes, makes that district's connection current. A
// configuration that cannot be written is told to the operator ("number -
// description"); the choice still holds for this run.
void escolheCDOS(const QString& nome, const QString& codigo);

// The district combo of the navigation window: iniciaCDOS fills it with the
// 18 codes and selects the configured one; then every edit of its text and
// its loss of focus runs the combo step: a whole code is chosen through
// escolheCDOS, any other text clears the current connection and stores
// nothing. `distritoMudou` tells when the current connection changed or was
// cleared, so that rows read from another district leave the screen.
class ComboCDOS : public QObject {
    Q_OBJECT
public:
    explicit ComboCDOS(QComboBox* cmbCDOS);

    // Fills the combo with "01".."18", selects the entry of cpdCodigo read by
    // its leading digits (none, with an empty text, when it does not read 1
    // to 18) and makes that district's connection current (an unselected
    // combo leaves it as it was). Stores nothing and runs no combo step.
    void iniciaCDOS();

    // The combo step on the combo's current text.
    void passo();

signals:
    void distritoMudou();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void muda(const QString& codigo);

    QComboBox* combo_;
    QString actual_;  // the code whose connection is current; empty for none
    bool iniciando_ = false;
};

} // namespace vorn::navegacao
