#include "LayersFixture.h"

#include "geo/TabelaToponimos.h"

#include <QSqlQuery>

#include <algorithm>
#include <type_traits>

using namespace vorn;
using namespace vorn::testes;

namespace {

class TabelaToponimosTest : public BaseToponimia {
protected:
    void toponimos(const std::vector<QString>& nomes, qint64 ine)
    {
        for (const QString& n : nomes)
            sql(QStringLiteral("INSERT INTO continente (id, nome, Ine, \"descrição\") VALUES (?,?,?,?)"),
                {++ultimoId, n, ine, QStringLiteral("Lugar")});
    }
    std::vector<qint64> idsDaInstrucao(const QString& padrao)
    {
        std::vector<qint64> r;
        QSqlQuery q = platform::query(
            bd, QStringLiteral("SELECT id FROM continente WHERE Ine >= 70000 AND Ine < 80000 AND jetlike(?, nome)"),
            {padrao});
        while (q.next()) r.push_back(q.value(0).toLongLong());
        std::sort(r.begin(), r.end());
        return r;
    }
    // The ids of rows of the table, in order.
    static std::vector<qint64> idsDe(const TabelaToponimos& t, const std::vector<std::uint32_t>& linhas)
    {
        std::vector<qint64> r;
        for (const std::uint32_t i : linhas) r.push_back(t.id(i));
        std::sort(r.begin(), r.end());
        return r;
    }
    // The ids of the rows of the range whose name the pattern matches.
    static std::vector<qint64> idsQueCasam(const TabelaToponimos& t, const QString& padrao)
    {
        return idsDe(t, t.linhasQueCasam(70000, 80000, platform::PadraoJet(padrao)));
    }
    int ultimoId = 0;
};

int sinal(int v) { return (v > 0) - (v < 0); }

bool emLatin1(QAnyStringView v)
{
    return v.visit([](auto s) { return std::is_same_v<decltype(s), QLatin1StringView>; });
}

} // namespace

// Names and folded names are kept in Latin-1 while they all are, else in
// UTF-16, each apart: a name whose folded form leaves Latin-1 ("µ" folds to
// a Greek letter), a name beyond Latin-1 that folds into it (the Kelvin
// sign), a Greek name. In every form the names read back as stored, the
// matches are the statement's and the ranks follow the database's order.
TEST_F(TabelaToponimosTest, NomesDobradosECasamentosEmLatin1EEmUTF16)
{
    // Every Latin-1 letter but "µ" (which folds beyond it), capitals and all.
    QString latin1 = QStringLiteral("AZaz");
    for (char16_t c = 0xA0; c <= 0xFF; ++c)
        if (c != 0xB5) latin1 += QChar(c);
    const std::vector<QString> comuns{
        "Évora", "évora", "EVORA", "Straße", "strasse", "Ñandu", "ÿ",    "São João",
        "Vila",  "",      "Nova",  "ÆSIR",   "ab",      "b",     latin1,
    };
    struct Forma {
        const char* nome;
        QString extra;
        bool nomesLatin1, dobradosLatin1;
    };
    const Forma formas[] = {
        {"all Latin-1", "Vale", true, true},
        {"a fold beyond Latin-1", "µ-Vale", true, false},
        {"a name beyond Latin-1 folding into it", QString::fromUtf16(u"\u212Aelvin"), false, true},
        {"a Greek name", "Ωμέγα", false, false},
    };
    const char* padroes[] = {"*",   "*ss*", "*é*",   "µ*", "*μ*", "*ω*",    "ão j*", "?vora", "[a-e]*",
                             "*a*", "st*",  "evora", "k*", "*v*", "*ab*b*", "ab",    "*o*",   "**"};
    for (const Forma& f : formas) {
        SCOPED_TRACE(f.nome);
        sql(QStringLiteral("DELETE FROM continente"));
        ultimoId = 0;
        std::vector<QString> nomes = comuns;
        nomes.push_back(f.extra);
        toponimos(nomes, 70101);
        toponimos({QStringLiteral("Évora de fora")}, 80101); // outside the range
        nomes.push_back(QStringLiteral("Évora de fora"));

        const auto t = TabelaToponimos::de(bd);
        ASSERT_EQ(t->linhas(), nomes.size());
        for (std::size_t i = 0; i < t->linhas(); ++i) {
            EXPECT_EQ(t->nome(i).toString(), nomes[i]);
            EXPECT_EQ(emLatin1(t->nome(i)), f.nomesLatin1) << i;
            EXPECT_EQ(t->dobrado(i).toString(), nomes[i].toCaseFolded());
            EXPECT_EQ(emLatin1(t->dobrado(i)), f.dobradosLatin1) << i;
            for (std::size_t j = 0; j < t->linhas(); ++j)
                EXPECT_EQ(sinal(int(t->ordem(i)) - int(t->ordem(j))), sinal(platform::comparaTexto(nomes[i], nomes[j])))
                    << nomes[i].toStdString() << " / " << nomes[j].toStdString();
        }
        for (const char* p : padroes) {
            const QString padrao = QString::fromUtf8(p);
            EXPECT_EQ(idsQueCasam(*t, padrao), idsDaInstrucao(padrao)) << p;
        }
    }
}

// Canonically equivalent names ("İ" and "I" with a combining dot, a Greek
// letter with ypogegrammeni and its decomposition) fold to one key and
// share a rank, as the database compares them; a pattern finds them all.
TEST_F(TabelaToponimosTest, NomesCanonicamenteEquivalentesTemUmaSoChave)
{
    const std::vector<QString> nomes{
        QString::fromUtf8("PVİ-1"),           QString::fromUtf8("PVI\u0307-1"),
        QString::fromUtf8("pvi\u0307-1"),     QStringLiteral("PVI-1"),
        QString::fromUtf8("\u1F88gua"),       QString::fromUtf8("\u1F08\u0345gua"),
        QString::fromUtf8("\u1F00\u03B9gua"), QString::fromUtf8("Évora"),
        QString::fromUtf8("E\u0301VORA"),
    };
    const std::vector<int> grupo{0, 0, 0, 1, 2, 2, 2, 3, 3};
    toponimos(nomes, 70101);
    const auto t = TabelaToponimos::de(bd);
    ASSERT_EQ(t->linhas(), nomes.size());
    for (std::size_t i = 0; i < nomes.size(); ++i)
        for (std::size_t j = 0; j < nomes.size(); ++j) {
            EXPECT_EQ(t->dobrado(i).toString() == t->dobrado(j).toString(), grupo[i] == grupo[j]) << i << " " << j;
            EXPECT_EQ(t->ordem(i) == t->ordem(j), grupo[i] == grupo[j]) << i << " " << j;
            EXPECT_EQ(sinal(int(t->ordem(i)) - int(t->ordem(j))), sinal(platform::comparaTexto(nomes[i], nomes[j])))
                << i << " " << j;
        }
    for (const char* p : {"pvİ*", "PVI?-1", "*I\u0307*", "\u1F88*", "*\u0345*", "é*"}) {
        const QString padrao = QString::fromUtf8(p);
        const std::vector<qint64> ids = idsQueCasam(*t, padrao);
        EXPECT_EQ(ids, idsDaInstrucao(padrao)) << p;
        EXPECT_FALSE(ids.empty()) << p;
    }
}

// No letters: every row of the range with a name, as the pattern "*" and
// the statement find them (a Null name never; a code stored as a real
// number and a name stored as a number are taken as the engine takes them).
TEST_F(TabelaToponimosTest, SemLetrasCasamTodosOsNomesDoIntervalo)
{
    toponimos({QStringLiteral("Évora"), QStringLiteral("Vila")}, 70101);
    toponimos({QStringLiteral("Fora")}, 80101);
    sql(QStringLiteral("INSERT INTO continente (id, nome, Ine) VALUES (?,?,?)"), {++ultimoId, QVariant(), 70102});
    sql(QStringLiteral("INSERT INTO continente (id, nome, Ine) VALUES (?,?,?)"), {++ultimoId, 123, 70103});
    sql(QStringLiteral("INSERT INTO continente (id, nome, Ine) VALUES (?,?,?)"), {++ultimoId, "Real", 70104.0});
    const auto t = TabelaToponimos::de(bd);
    const std::vector<qint64> esperados = idsDaInstrucao(QStringLiteral("*"));
    EXPECT_EQ(esperados.size(), 4u);
    EXPECT_EQ(idsDe(*t, t->linhasComNome(70000, 80000)), esperados);
    EXPECT_EQ(idsQueCasam(*t, QStringLiteral("*")), esperados);
    EXPECT_TRUE(t->linhasComNome(80000, 70000).empty());
}

// Values beyond a row's small fields are kept beside it: a name of more
// than 8190 letters, more than 65534 kinds.
TEST_F(TabelaToponimosTest, NomesLongosEMuitasDescricoes)
{
    sql(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 65600) "
                       "INSERT INTO continente (id, nome, Ine, \"descrição\") "
                       "SELECT k, 'Nome ' || k, CASE WHEN k > 65590 THEN 70101 ELSE 90101 END, 'Tipo ' || k FROM n"));
    const QString longo = QString(9000, u'A') + QStringLiteral("ção");
    sql(QStringLiteral("INSERT INTO continente (id, nome, Ine) VALUES (65601, ?, 70101)"), {longo});
    sql(QStringLiteral("INSERT INTO continente (id, nome, Ine, \"descrição\") VALUES (65602, 'ab', 70101, 'Tipo 3')"));

    const auto t = TabelaToponimos::de(bd);
    ASSERT_EQ(t->linhas(), 65602u);
    for (const std::size_t i : {0, 65533, 65534, 65535, 65599})
        EXPECT_EQ(t->descricoes()[t->descricao(i)], QStringLiteral("Tipo %1").arg(i + 1)) << i;
    EXPECT_EQ(t->descricao(65600), TabelaToponimos::SEM_DESCRICAO);
    EXPECT_EQ(t->descricoes()[t->descricao(65601)], QStringLiteral("Tipo 3"));
    EXPECT_EQ(t->nome(65600).toString(), longo);
    EXPECT_EQ(t->dobrado(65600).toString(), longo.toCaseFolded());
    for (const char* p : {"*aç*", "*ção", "a*o", "nome 65599", "*ab*"}) {
        EXPECT_EQ(idsQueCasam(*t, QString::fromUtf8(p)), idsDaInstrucao(QString::fromUtf8(p))) << p;
    }
}

// What the table holds grows by a fixed amount a row and a letter: 24 bytes
// a row and 4 to find it by code; while the names are Latin-1, one byte a
// letter for the name as it stands and one for the name folded.
TEST_F(TabelaToponimosTest, MemoriaPorLinhaEPorLetra)
{
    sql(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 5000) "
                       "INSERT INTO continente (id, nome, Ine, \"descrição\") "
                       "SELECT k, 'São Lourenço do Bairro ' || k, 70101 + k % 7, 'Lugar' FROM n"));
    QSqlQuery q = platform::query(bd, QStringLiteral("SELECT COUNT(*), SUM(LENGTH(nome)) FROM continente"));
    ASSERT_TRUE(q.next());
    const std::size_t linhas = std::size_t(q.value(0).toLongLong()), letras = std::size_t(q.value(1).toLongLong());
    const auto t = TabelaToponimos::de(bd);
    ASSERT_EQ(t->linhas(), linhas);
    EXPECT_LE(t->bytes(), linhas * (24 + 4) + 2 * letras + 1024);
}
