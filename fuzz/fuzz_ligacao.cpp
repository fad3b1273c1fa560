// A district's connection string, as the operator writes it in vorn.ini, on
// its way to the server: its parsing, its translation for FreeTDS and the
// hand-over to Qt's ODBC driver. The string that reaches the driver manager
// holds no key that the input did not hold, names no other driver, and
// FreeTDS reads every value exactly as the input gave it; a string that
// cannot be sent so is refused with a reason. Driver messages never show
// the password.
#include "LeitoresOdbc.h"

#include "Apoio.h"
#include "navigation/DistritosCDOS.h"

#include <map>
#include <set>

using namespace vorn;
using namespace vorn::fuzz;
using namespace vorn::navegacao;

namespace {

bool chaveDe(const ParLigacao& p, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes)
        if (p.chave.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::optional<QString> ultimo(const std::vector<ParLigacao>& partes, std::initializer_list<const char*> nomes)
{
    std::optional<QString> v;
    for (const ParLigacao& p : partes)
        if (chaveDe(p, nomes)) v = p.valor;
    return v;
}

QString descreve(const Pares& pares)
{
    QString t;
    for (const auto& [c, v] : pares)
        t += QString::fromUtf8(c.data(), qsizetype(c.size())) + QLatin1String(" -> [")
             + QString::fromUtf8(v.data(), qsizetype(v.size())) + QLatin1String("]\n");
    return t;
}

std::string utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// One value in a string of its own between two others: both readers see the
// same three keys and FreeTDS reads the value back whole.
void valorSozinho(const QString& valor)
{
    if (const std::optional<QString> f = valorFreeTDS(valor)) {
        const QString s = QStringLiteral("A=1;K=") + *f + QStringLiteral(";Z=2;");
        const Pares ft = paresFreeTDS(entregue(s));
        const Pares um = paresUnixOdbc(bytesC(entregue(s)));
        const QString d = s + QLatin1Char('\n') + descreve(ft) + QLatin1String("--\n") + descreve(um);
        exige(ft == Pares{{"A", "1"}, {"K", utf8(valor)}, {"Z", "2"}}, "FreeTDS lê o valor inteiro", d);
        exige(um.size() == 3 && um[0].first == "A" && um[1].first == "K" && um[2].first == "Z",
              "o gestor ODBC lê as mesmas chaves", d);
    }
    if (!valor.contains(QChar(u'\0'))) {
        const QString s = QStringLiteral("A=1;K=") + valorOdbc(valor) + QStringLiteral(";Z=2");
        const Pares um = paresUnixOdbc(bytesC(entregue(s)));
        exige(um == Pares{{"A", "1"}, {"K", utf8(valor)}, {"Z", "2"}}, "a forma ODBC lê-se de volta",
              s + QLatin1Char('\n') + descreve(um));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente::um();
    const QString ligacao = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    // Parsing: every key stands in the input, and the parts written back
    // with every value in double quotes read back as the same parts.
    const std::optional<std::vector<ParLigacao>> partes = partesLigacao(ligacao);
    if (partes) {
        QStringList escritas;
        for (const ParLigacao& p : *partes) {
            exige(ligacao.contains(p.chave), "uma chave que a entrada tem", p.chave);
            QString v = p.valor;
            escritas << p.chave + QStringLiteral("=\"") + v.replace(QLatin1Char('"'), QStringLiteral("\"\""))
                            + QLatin1Char('"');
        }
        const QString escrita = escritas.join(QLatin1Char(';'));
        const auto relidas = partesLigacao(escrita);
        exige(relidas.has_value() && relidas->size() == partes->size(), "as partes lêem-se de volta", escrita);
        for (std::size_t i = 0; i < partes->size(); ++i)
            exige((*relidas)[i].chave == (*partes)[i].chave && (*relidas)[i].valor == (*partes)[i].valor,
                  "cada parte lê-se de volta igual", escrita);
    }

    const LigacaoOdbc r = ligacaoOdbc(ligacao);
    if (r.odbc.isEmpty()) {
        exige(!r.erro.isEmpty(), "uma recusa diz porquê");
    } else {
        exige(r.erro.isEmpty(), "uma ligação aceite não tem erro", r.erro);
        exige(partes.has_value(), "só uma ligação que se lê é aceite");
        // What Qt's driver hands to the driver manager.
        const std::optional<QString> nome = nomeBaseDadosQODBC(r.odbc);
        exige(nome.has_value(), "uma ligação aceite pode ser entregue ao Qt", r.odbc);
        // As it is, with a ";" to end its last value before the closing NUL.
        const QString chega = ligacaoDoQt(*nome);
        const QString esperada = r.odbc.endsWith(QLatin1Char(';')) ? r.odbc : r.odbc + QLatin1Char(';');
        exige(chega.size() == esperada.size() && chega.left(4).compare(esperada.left(4), Qt::CaseInsensitive) == 0
                  && chega.mid(4) == esperada.mid(4),
              "o Qt entrega a ligação tal como está", r.odbc + QLatin1String("\n->\n") + chega);
        bool propria = false;
        for (const ParLigacao& p : *partes) propria = propria || chaveDe(p, {"Driver", "DSN", "FileDSN"});
        if (propria) {
            exige(r.odbc == ligacao, "uma ligação ODBC própria vai como está", r.odbc);
        } else {
            exige(bytesC(entregue(chega)).size() == std::size_t(chega.toUtf8().size()), "nenhum NUL corta a ligação",
                  chega);
            const Pares um = paresUnixOdbc(bytesC(entregue(chega)));
            const Pares ft = paresFreeTDS(entregue(chega));
            const QString d = chega + QLatin1Char('\n') + descreve(um) + QLatin1String("--\n") + descreve(ft);
            const std::set<std::string> permitidas = {"DRIVER", "SERVER", "PORT",        "DATABASE",
                                                      "UID",    "PWD",    "TDS_Version", "ClientCharset"};
            for (const auto& [c, v] : um) exige(permitidas.count(c) == 1, "o gestor ODBC não vê outra chave", d);
            exige(!um.empty() && um[0] == std::pair<std::string, std::string>{"DRIVER", "FreeTDS"},
                  "o gestor ODBC carrega o FreeTDS", d);
            std::map<std::string, std::string> lidos;
            for (const auto& [c, v] : ft) {
                exige(permitidas.count(c) == 1, "o FreeTDS não vê outra chave", d);
                exige(lidos.emplace(c, v).second, "o FreeTDS vê cada chave uma vez", d);
            }
            exige(lidos["TDS_Version"] == VERSAO_TDS && lidos["ClientCharset"] == "UTF-8", "versão e caracteres", d);

            // The server as the OLE DB string gave it.
            const QString fonte = ultimo(*partes, {"Data Source", "Server"}).value_or(QString()).trimmed();
            QString maquina = fonte, instancia;
            int porta = 0;
            if (const qsizetype v = fonte.lastIndexOf(QLatin1Char(',')); v >= 0) {
                maquina = fonte.left(v).trimmed();
                porta = fonte.mid(v + 1).trimmed().toInt();
                if (const qsizetype b = maquina.indexOf(QLatin1Char('\\')); b >= 0) maquina.truncate(b);
            } else if (const qsizetype b = fonte.indexOf(QLatin1Char('\\')); b >= 0) {
                instancia = fonte.mid(b + 1);
                maquina = fonte.left(b);
            }
            const ServidorFreeTDS s = servidorFreeTDS(lidos["SERVER"]);
            const int portaLida = lidos.count("PORT") ? std::atoi(lidos["PORT"].c_str()) : s.porta;
            exige(s.maquina == utf8(maquina) && s.instancia == utf8(instancia) && portaLida == porta,
                  "o servidor, a instância e a porta chegam como escritos", d);
            const auto confere = [&](const char* chave, std::optional<QString> esperado, bool vazioConta) {
                if (esperado && (vazioConta || !esperado->isEmpty())) {
                    exige(lidos.count(chave) && lidos[chave] == utf8(*esperado), chave, d);
                    exige(esperado->size() <= MAX_VALOR_LOGIN, "o FreeTDS põe o valor inteiro no login", d);
                } else
                    exige(!lidos.count(chave), chave, d);
            };
            confere("DATABASE", ultimo(*partes, {"Initial Catalog", "Database"}), false);
            confere("UID", ultimo(*partes, {"User ID", "UID", "User"}), false);
            confere("PWD", ultimo(*partes, {"Password", "PWD"}), true);
        }
    }

    // A driver message with the password in it is never shown: standing
    // apart, joined to other letters, or in another case.
    if (partes)
        if (const auto senha = ultimo(*partes, {"Password", "PWD"}); senha && !senha->isEmpty()) {
            QStringList mensagens = {QStringLiteral("Login failed: ") + *senha + QStringLiteral(" ."),
                                     QStringLiteral("Login failed: x") + *senha + QStringLiteral("x")};
            const QString maiusculas = senha->toUpper();
            if (maiusculas.compare(*senha, Qt::CaseInsensitive) == 0)
                mensagens << QStringLiteral("LOGIN FAILED: ") + maiusculas;
            for (const QString& m : mensagens) exige(semSegredos(m, ligacao) != m, "a senha nunca se mostra", m);
        }

    valorSozinho(ligacao);
    if (partes)
        for (const ParLigacao& p : *partes) valorSozinho(p.valor);
    return 0;
}
