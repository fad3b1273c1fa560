/*
 * Tests the toponym search and its helpers on a small SQLite base. The helpers are
 * pesquisaToponimos, listaToponimos, concelhosDoDistrito, procuraCodigoINE, idDoNo and
 * lerToponimo. The Pesquisa fixture adds toponym rows to the administrative rows of BaseToponimia,
 * and each test sends a PedidoPesquisa. Results are checked against fixed ids and texts, or
 * against a statement over the same table that filters with jetlike and orders by name COLLATE
 * TEXTO, then rowid. The last test does the same on the demo base when its folder is present.
 */
#include "BaseToponimia.h"

#include "place/PesquisaToponimia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

using namespace vorn::place;

// Ine codes are DDCCFF: 70101 is district 7, council 0701 and parish 70101. A district spans
// DD*10000 up to, but not including, (DD+1)*10000, and a council spans DDCC*100 up to
// (DDCC+1)*100, as the demo test builds its scopes.
class Pesquisa : public BaseToponimia {
protected:
    void SetUp() override
    {
        // The base setup comes first; the administrative and toponym rows are then added through
        // db.
        BaseToponimia::SetUp();
        povoaAdministrativo();
        toponimo(10, "Vale Grande", 70101, "Lugar");
        toponimo(11, "Aldeia da Venda", 70101, QVariant()); // Null kind
        toponimo(12, "Grande Vale", 70501, "Monte");
        toponimo(13, "Outeiro", 70599, "Lugar"); // parish code with no parish row
        toponimo(14, "Valverde", 70501, "Aldeia");
        toponimo(15, "Vale Grande", 80101, "Lugar");     // other district
        // 70600 is the first code past council 0705, so a search by the council Évora leaves this
        // row out, while a search by the district Évora keeps it.
        toponimo(16, "Junto ao limite", 70600, "Lugar"); // council 0706
        // A row with no name is never listed, even for empty letters.
        insere("continente", "id, nome, xx, yy, Ine, \"descrição\"", {17, QVariant(), 250000, 200000, 70501, "Lugar"});
    }

    // Collects the node texts in result order, for comparing whole listings.
    std::vector<QString> textos(const ResultadoPesquisa& r)
    {
        std::vector<QString> t;
        for (const auto& n : r.nos) t.push_back(n.texto);
        return t;
    }
};

TEST_F(Pesquisa, IntervalosDeConcelhoEDistritoELetras)
{
    // The request fields are district, council, search by council, letters, and letters anywhere
    // (true) or at the start only (false).
    struct Caso {
        const char* nome;
        PedidoPesquisa pedido;
        const char* raiz;
        std::vector<qint64> ids;
    };
    // For council Évora (0705, codes 70500 to 70599) the rows are 12, 13 and 14. Row 16 at 70600
    // is out, and row 17 has no name. The root text is "Concelho: " followed by the council field,
    // even when the search is by district. With no rows, the root holds the not-found message and
    // encontrou is false.
    const Caso casos[] = {
        {"council range", {"Évora", "Évora", true, "", true}, "Concelho: Évora", {12, 13, 14}},
        {"district range, letters in the middle", {"Évora", "", false, "grande", true}, "Concelho: ", {12, 10}},
        {"start of name only", {"Évora", "", false, "grande", false}, "Concelho: ", {12}},
        {"upper case letters", {"ÉVORA", "x", false, "VALE", true}, "Concelho: x", {12, 10}},
        {"council found by its name alone", {"Faro", "Alandroal", true, "", true}, "Concelho: Alandroal", {11, 10}},
        {"wildcards typed", {"Évora", "", false, "V?l*e", false}, "Concelho: ", {10, 14}},
        {"council of another district", {"Évora", "Albufeira", true, "", true}, "Concelho: Albufeira", {15}},
        {"no toponym matches", {"Évora", "Évora", true, "zzz", true}, "Não Foram encontrados locais!...", {}},
        {"unknown council", {"Évora", "Nenhures", true, "", true}, "Não Foram encontrados locais!...", {}},
        {"unknown district", {"Lisboa", "", false, "", true}, "Não Foram encontrados locais!...", {}},
    };
    // Ids must come in name order: "Grande Vale" (12) sorts before "Vale Grande" (10), and row 15
    // at 80101 lies outside district 7.
    for (const Caso& c : casos) {
        const ResultadoPesquisa r = pesquisaToponimos(db, c.pedido);
        EXPECT_EQ(r.textoRaiz, QString::fromUtf8(c.raiz)) << c.nome;
        EXPECT_EQ(r.encontrou, !c.ids.empty()) << c.nome;
        std::vector<qint64> ids;
        for (const auto& n : r.nos) ids.push_back(n.id);
        EXPECT_EQ(ids, c.ids) << c.nome;
    }
}

// Letters typed with "Ini.": the name must begin with them, and the pattern
// characters of the database's LIKE keep their meaning.
TEST_F(Pesquisa, LetrasTecladasComoPadrao)
{
    struct Caso {
        const char* nome;
        const char* letras;
        bool listado;
    };
    const Caso casos[] = {
        {"Vale Grande", "*grande*", true},
        {"VALE GRANDE", "vale*", true},
        {"Évora", "*évora*", true},
        {"Évora", "*evora*", false},       // accents still count
        {"Vale Grande", "grande*", false}, // "Ini." needs the start
        {"Monte d'Arcos", "*d'a*", true},  // apostrophe is a plain character
        {"Casa \"Nova\"", "*\"nova\"*", true},
        {"Alto", "A?to", true},
        {"Aldeia 3", "*#", true},
        {"Aldeia X", "*#", false},
        {"Barco", "[a-c]*", true},
        {"Dedo", "[a-c]*", false},
        {"Dedo", "[!a-c]*", true},
        {"50%", "50%", true},
        {"500", "50%", false}, // "%" is not a wildcard here
        {"a_b", "a_b", true},
        {"axb", "a_b", false},
        {"[x", "[x", true}, // an open "[" stands for itself
        {"", "*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
    };
    // Council 0707 has no earlier rows, so codes 70700 to 70799 hold only the rows of this test.
    insere("concelhos", "DDCC, desig", {"0707", "Mora"});
    qint64 id = 100;
    // Ids are given from 100 in the order of the cases, so the second loop finds each case's row
    // by counting from 100 again.
    for (const Caso& c : casos) toponimo(id++, QString::fromUtf8(c.nome), 70700, "Lugar");
    id = 100;
    for (const Caso& c : casos) {
        // Start-only mode is used, so each case's letters are the whole pattern. A leading "*" has
        // to be typed for a match in the middle.
        const ResultadoPesquisa r = pesquisaToponimos(db, {"", "Mora", true, QString::fromUtf8(c.letras), false});
        // Only whether this case's own row is listed is checked; other rows may match the same
        // pattern too.
        const bool listado = std::any_of(r.nos.begin(), r.nos.end(), [&](const NoToponimo& n) { return n.id == id; });
        EXPECT_EQ(listado, c.listado) << c.nome << " / " << c.letras;
        ++id;
    }
}

TEST_F(Pesquisa, TextoDeCadaNoSegueAFreguesiaDoSeuCodigo)
{
    // The whole district 7 with no letters. A row whose code has a parish row reads "name /
    // parish(kind)", and a null kind gives "()". A row without a parish row reads "name / kind".
    const ResultadoPesquisa r = pesquisaToponimos(db, {"Évora", "", false, "", true});
    EXPECT_EQ(textos(r), (std::vector<QString>{
                             QStringLiteral("Aldeia da Venda / Nossa Senhora da Conceição()"),
                             QStringLiteral("Grande Vale / Bacelo(Monte)"),
                             QStringLiteral("Junto ao limite / Lugar"),
                             QStringLiteral("Outeiro / Lugar"),
                             QStringLiteral("Vale Grande / Nossa Senhora da Conceição(Lugar)"),
                             QStringLiteral("Valverde / Bacelo(Aldeia)"),
                         }));
    // A node's key is "N" followed by its id.
    EXPECT_EQ(r.nos.front().chave(), QStringLiteral("N11"));
}

TEST_F(Pesquisa, ConcelhosDoDistrito)
{
    // The district name matches regardless of case. For an unknown district all three councils are
    // returned, Albufeira's district included.
    EXPECT_EQ(concelhosDoDistrito(db, "évora"), (QStringList{"Alandroal", "Évora"}));
    EXPECT_EQ(concelhosDoDistrito(db, "Nenhures"), (QStringList{"Alandroal", "Évora", "Albufeira"}));
}

TEST_F(Pesquisa, CodigoIneDigitado)
{
    struct Caso {
        const char* texto;
        ResultadoINE::Estado estado;
        const char* dis;
        const char* conc;
    };
    // The outcomes are: digits naming an existing council give Encontrado with both labels; a
    // known district with an unknown council gives SemConcelho; an unknown district gives
    // SemDistrito. The other texts are Ignorado.
    const Caso casos[] = {
        {"1", ResultadoINE::Ignorado, "", ""},
        {"100", ResultadoINE::Ignorado, "", ""},
        {"1899", ResultadoINE::Ignorado, "", ""},
        {"abc", ResultadoINE::Ignorado, "", ""},
        {"0705", ResultadoINE::Encontrado, "Dis: Évora", "Conc: Évora"},
        {"701x", ResultadoINE::Encontrado, "Dis: Évora", "Conc: Alandroal"},
        {"705.5", ResultadoINE::SemConcelho, "Dis: ", "Conc: "},
        {"799", ResultadoINE::SemConcelho, "Dis: ", "Conc: "},
        {"1106", ResultadoINE::SemDistrito, "Dis: ", "Conc: "},
    };
    for (const Caso& c : casos) {
        const ResultadoINE r = procuraCodigoINE(db, QString::fromUtf8(c.texto));
        EXPECT_EQ(r.estado, c.estado) << c.texto;
        // For Ignorado the labels are not compared; in the other states the labels hold only their
        // prefixes when nothing was found.
        if (r.estado == ResultadoINE::Ignorado) continue;
        EXPECT_EQ(r.LBDis(), QString::fromUtf8(c.dis)) << c.texto;
        EXPECT_EQ(r.LBConc(), QString::fromUtf8(c.conc)) << c.texto;
    }
}

TEST_F(Pesquisa, NoEscolhidoEALinhaDoToponimo)
{
    // At level 2 the id comes from the second text after its "N": "N 12x" gives 12, so a space is
    // skipped and reading stops at the first non-digit. At level 3 it comes from the third text.
    // Levels 1 and 7 give no id.
    EXPECT_EQ(idDoNo(2, "N4711", "Locais"), 4711);
    EXPECT_EQ(idDoNo(2, "N 12x", "Locais"), 12);
    EXPECT_EQ(idDoNo(3, "whatever", "N14"), 14);
    EXPECT_EQ(idDoNo(1, "Locais", ""), std::nullopt);
    EXPECT_EQ(idDoNo(7, "N4711", ""), std::nullopt);

    const auto l = lerToponimo(db, 14);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->nome, QStringLiteral("Valverde"));
    // The fields are read back as text, so the number 250000 compares as "250000".
    EXPECT_EQ(l->xx, QStringLiteral("250000"));
    EXPECT_EQ(l->Ine, QStringLiteral("70501"));
    EXPECT_FALSE(lerToponimo(db, 999).has_value());
}

TEST_F(Pesquisa, TabelaEmFaltaEUmErroDaBase)
{
    // With the toponym table gone, the search throws DbError with TabelaNaoEncontrada instead of
    // returning an empty result. FAIL is reached only when nothing is thrown.
    vorn::platform::exec(db, QStringLiteral("DROP TABLE continente"));
    try {
        pesquisaToponimos(db, {"Évora", "", false, "", true});
        FAIL() << "expected a database error";
    } catch (const vorn::platform::DbError& e) {
        EXPECT_EQ(e.numero, vorn::platform::dberro::TabelaNaoEncontrada);
    }
}

TEST_F(Pesquisa, OrdemDosNomesIgualAODaBase)
{
    const char* nomes[] = {"évora", "Evora", "Évora", "EVORA", "Ávila", "abc", "Zé", "zeta", "Órfão",
                           "orla",  "Ze",    "ÉVORA", "evora", "Ávila", "b",   "É",  "e",    "Ñandu"};
    qint64 id = 100;
    for (const char* n : nomes) toponimo(id++, QString::fromUtf8(n), 70700, "Lugar");
    std::vector<qint64> esperado;
    // The expected order is the database's own: the TEXTO collation first, and then rowid for
    // names the collation holds equal.
    QSqlQuery q = vorn::platform::query(
        db, "SELECT id FROM continente WHERE Ine >= 70700 AND Ine < 70800 ORDER BY nome COLLATE TEXTO, rowid");
    while (q.next()) esperado.push_back(q.value(0).toLongLong());

    // The council row is added after the toponyms; the search reads both only when it runs.
    insere("concelhos", "DDCC, desig", {"0707", "Mora"});
    const ResultadoPesquisa r = pesquisaToponimos(db, {"", "Mora", true, "", true});
    std::vector<qint64> ids;
    for (const auto& n : r.nos) ids.push_back(n.id);
    EXPECT_EQ(ids, esperado);
}

// The search answers as the statement "WHERE Ine >= ? AND Ine < ? AND
// jetlike(?, nome)" ordered by name (the collation) and stored order would,
// whatever the stored types: names and codes that are numbers, a name kept
// as bytes (ordered as its text), letters beyond the Latin ones, an accent
// typed apart.
TEST_F(Pesquisa, MesmasLinhasQueAInstrucaoDaBase)
{
    // Each list is id, name, Ine and kind, in the column order of the insert below. The codes all
    // lie in council 0708, codes 70800 to 70899, except where the comments put them outside it.
    const QVariantList linhas[] = {
        {200, "Ωμέγα", 70800, "Lugar"},
        {201, QString::fromUtf8("e\xCC\x81vora"), 70801, "Lugar"},
        {202, "Straße", 70802, "Monte"},
        {203, "strasse", 70802, "Monte"},
        {204, 1234, 70802, "Lugar"}, // a number in the name column
        {205, 12.5, 70803, QVariant()},
        {206, QByteArray("Casal em bytes"), 70803, "Lugar"},
        {207, "Código real", 70803.0, "Lugar"},     // a parish code stored as a real
        {208, "Código em texto", "70803", "Lugar"}, // stored as a number by the column's type
        {209, "Código que não é número", "x70803", "Lugar"},
        {"210", "Id em texto", 70804, "Lugar"},
        {211, "Évora", 70805, "Lugar"},
        {212, "evora", 70805, "Lugar"},
        {213, "Ǖnico", 70805, "Lugar"},
        {214, "Æsir", 70805, "Lugar"},
        // Codes read from memory as the statement compares them.
        {215, "Código real partido", 70806.5, "Lugar"},
        {216, "Código real de fora", 70899.999, "Lugar"},
        {217, "Código real além", 70900.25, "Lugar"},
        {218, "Código no fim", 70900, "Lugar"},
        {219, "Código antes", 70799.5, "Lugar"},
        {220, "Código nulo", QVariant(), "Lugar"},
        {221, "Código em bytes", QByteArray("70806"), "Lugar"},
        {222, "Código grande", Q_INT64_C(7080000000000), "Lugar"},
        {223, "Código negativo", -70806, "Lugar"},
        {224, "Código no início", 70800, "Lugar"},
        // Names side by side in memory: letters across two of them match neither.
        {225, "Vila", 70809, "Lugar"},
        {226, "", 70809, "Lugar"},
        {227, "Nova", 70809, "Lugar"},
        {228, "Lanhoso", 70809, "Lugar"},
    };
    for (const QVariantList& l : linhas) insere("continente", "id, nome, Ine, \"descrição\"", l);
    insere("concelhos", "DDCC, desig", {"0708", "Montemor"});
    insere("freguesias", "DDCCFF, desig", {70802, "Cortiçadas"});
    insere("freguesias", "DDCCFF, desig", {70807, "Foros"}); // a real code rounded would fall here

    // An empty letters string lists every named row in the scope. Letters such as "anov" span the
    // adjacent names "Vila", "", "Nova" and must match none of them.
    for (const char* letras : {"", "s", "ra", "?vora", "[a-e]*", "1", "*em*", "zz", "c?digo", "lan", "anov", "n"}) {
        for (const bool meio : {true, false}) {
            SCOPED_TRACE(std::string(letras) + (meio ? " meio" : " ini"));
            // The pattern is built as the search builds it: "*letters*" for anywhere and
            // "letters*" for the start.
            const QString padrao = meio ? "*" + QString::fromUtf8(letras) + "*" : QString::fromUtf8(letras) + "*";
            QSqlQuery q = vorn::platform::query(db,
                                                "SELECT c.id, c.nome, c.\"descrição\", f.desig FROM continente c "
                                                "LEFT JOIN freguesias f ON f.DDCCFF = c.Ine "
                                                "WHERE c.Ine >= 70800 AND c.Ine < 70900 AND jetlike(?, c.nome) "
                                                "ORDER BY CAST(c.nome AS TEXT) COLLATE TEXTO, c.rowid",
                                                {padrao});
            std::vector<qint64> ids;
            std::vector<QString> esperados;
            while (q.next()) {
                ids.push_back(q.value(0).toLongLong());
                // A null kind becomes an empty string, giving "()" after a parish or nothing after
                // " / ".
                const QString descricao = q.value(2).isNull() ? QString() : q.value(2).toString();
                esperados.push_back(q.value(3).isNull() ? q.value(1).toString() + " / " + descricao
                                                        : q.value(1).toString() + " / " + q.value(3).toString() + "("
                                                              + descricao + ")");
            }
            const ResultadoPesquisa r = pesquisaToponimos(db, {"", "Montemor", true, QString::fromUtf8(letras), meio});
            std::vector<qint64> obtidos;
            for (const auto& n : r.nos) obtidos.push_back(n.id);
            EXPECT_EQ(obtidos, ids);
            EXPECT_EQ(textos(r), esperados);
        }
    }
}

// Names of Latin-1 letters only, kept in memory in half the room: capitals,
// accents and letters that fold to others ("ß" to "ss", "µ" to a Greek one)
// give the statement's rows and texts.
TEST_F(Pesquisa, NomesSoDeLetrasLatinasComoAInstrucao)
{
    const char* nomes[] = {"ÉVORA", "São João", "Rua da Straße", "strasse", "µ-Vale", "Ñandu", "ÿ", "ORLA Ó"};
    qint64 id = 300;
    // All these rows share code 70900 with no parish row, so each text is the name followed by " /
    // Lugar".
    for (const char* n : nomes) toponimo(id++, QString::fromUtf8(n), 70900, "Lugar");
    insere("concelhos", "DDCC, desig", {"0709", "Arraiolos"});
    for (const char* letras : {"", "ss", "é", "o", "µ", "Ó", "ão j"}) {
        SCOPED_TRACE(letras);
        // The same statement and order as the search, with the letters matched anywhere.
        QSqlQuery q = vorn::platform::query(db,
                                            "SELECT id, nome FROM continente WHERE Ine >= 70900 AND Ine < 71000 "
                                            "AND jetlike(?, nome) ORDER BY nome COLLATE TEXTO, rowid",
                                            {"*" + QString::fromUtf8(letras) + "*"});
        std::vector<qint64> ids;
        std::vector<QString> esperados;
        while (q.next()) {
            ids.push_back(q.value(0).toLongLong());
            esperados.push_back(q.value(1).toString() + " / Lugar");
        }
        const ResultadoPesquisa r = pesquisaToponimos(db, {"", "Arraiolos", true, QString::fromUtf8(letras), true});
        std::vector<qint64> obtidos;
        for (const auto& n : r.nos) obtidos.push_back(n.id);
        EXPECT_EQ(obtidos, ids);
        EXPECT_EQ(textos(r), esperados);
    }
}

// The names are kept in memory between searches; a change to the table, by
// this connection or by another program, is in the next search.
TEST_F(Pesquisa, UmaAlteracaoDaTabelaEntraNaPesquisaSeguinte)
{
    // In district 7 the letters "vale" match rows 10 and 12, so the count is 2. Row 15 lies in
    // district 8.
    const PedidoPesquisa pedido{"Évora", "", false, "vale", true};
    ASSERT_EQ(pesquisaToponimos(db, pedido).nos.size(), 2u);
    // The new row also contains "vale", so the count rises to 3 on the very next search.
    toponimo(30, "Vale de Éguas", 70101, "Lugar");
    EXPECT_EQ(pesquisaToponimos(db, pedido).nos.size(), 3u);

    {
        // A second connection under its own name opens the same file, standing for another
        // program.
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outro-programa");
        outra.setDatabaseName(caminho);
        ASSERT_TRUE(outra.open());
        QSqlQuery q(outra);
        ASSERT_TRUE(q.exec("UPDATE continente SET nome = 'Monte' WHERE id = 30"));
        // The inner block ends, destroying the connection and query objects before removeDatabase.
        // Qt warns if the connection is still in use when it is removed.
        outra.close();
    }
    QSqlDatabase::removeDatabase("outro-programa");
    // The name changed to 'Monte' no longer matches, so the count returns to 2.
    EXPECT_EQ(pesquisaToponimos(db, pedido).nos.size(), 2u);
}

// A search shown keeps the table as it was searched: a change to it, or to
// the parishes, is in the next search and not in the texts read afterwards
// from the one shown, those written ahead and those written as they are read.
TEST_F(Pesquisa, ListaDaPesquisaLidaComoATabelaEstava)
{
    const PedidoPesquisa pedido{"Évora", "", false, "", true};
    const ResultadoPesquisa escrito = pesquisaToponimos(db, pedido);
    // listaToponimos gives a list whose texts are written on demand. escreveAte(2) writes some of
    // them ahead, and the rest are written when texto(k) reads them after the table changes.
    ResultadoLista lista = listaToponimos(db, pedido);
    lista.nos.escreveAte(2);
    EXPECT_EQ(lista.encontrou, escrito.encontrou);
    EXPECT_EQ(lista.textoRaiz, escrito.textoRaiz);

    // Row 10 is renamed and loses its kind, row 11 is deleted, and parish 70501 is renamed. A
    // fresh search shows all three changes.
    vorn::platform::exec(db, QStringLiteral("UPDATE continente SET nome = 'Zimbro', \"descrição\" = NULL "
                                            "WHERE id = 10"));
    vorn::platform::exec(db, QStringLiteral("DELETE FROM continente WHERE id = 11"));
    vorn::platform::exec(db, QStringLiteral("UPDATE freguesias SET desig = 'Outra' WHERE DDCCFF = 70501"));
    EXPECT_EQ(textos(pesquisaToponimos(db, pedido)), (std::vector<QString>{
                                                         QStringLiteral("Grande Vale / Outra(Monte)"),
                                                         QStringLiteral("Junto ao limite / Lugar"),
                                                         QStringLiteral("Outeiro / Lugar"),
                                                         QStringLiteral("Valverde / Outra(Aldeia)"),
                                                         QStringLiteral("Zimbro / Nossa Senhora da Conceição()"),
                                                     }));

    // The list must still match the search made before the changes, both in ids and texts, at
    // every index.
    ASSERT_EQ(lista.nos.size(), escrito.nos.size());
    for (std::size_t k = 0; k < lista.nos.size(); ++k) {
        EXPECT_EQ(lista.nos.id(k), escrito.nos[k].id) << k;
        EXPECT_EQ(lista.nos.texto(k), escrito.nos[k].texto) << k;
    }
}

// Thousands of rows stored in no order of their names, some names repeated
// and some told apart only by case or accent: the database's order of
// names, among equal names the stored order.
TEST_F(Pesquisa, MilharesDeLinhasNaOrdemDaBase)
{
    insere("concelhos", "DDCC, desig", {"0707", "Mora"});
    const char* palavras[] = {"Casal", "casal", "Évora", "Vale de", "Ávila", "Zé", "Ñandu", "evora"};
    // The 5000 inserts go into one transaction, which must commit before the search reads them.
    ASSERT_TRUE(db.transaction());
    for (int k = 0; k < 5000; ++k) {
        // Each k ending in 9 reuses the name of the first row of its ten. For example, k=19 gives
        // j=10, word 10%8=2 ("Évora") and number 79190%5003=4145, the same as k=10. Multiplying by
        // 7919 modulo 5003 scatters the numbers, so stored order differs from name order.
        const int j = k % 10 == 9 ? k - 9 : k; // each tenth repeats a name of its ten
        toponimo(1000 + k, QString::fromUtf8(palavras[j % 8]) + " " + QString::number((j * 7919) % 5003), 70700,
                 "Lugar");
    }
    ASSERT_TRUE(db.commit());

    // There are three cases: no letters, "1" anywhere, and "c" at the start. Each is expected to
    // list more than 1000 rows.
    for (const auto& [letras, meio] : {std::pair{"", true}, std::pair{"1", true}, std::pair{"c", false}}) {
        SCOPED_TRACE(letras);
        const ResultadoPesquisa r = pesquisaToponimos(db, {"", "Mora", true, letras, meio});
        const QString padrao = meio ? "*" + QString::fromUtf8(letras) + "*" : QString::fromUtf8(letras) + "*";
        std::vector<qint64> ids, obtidos;
        QSqlQuery c = vorn::platform::query(db,
                                            "SELECT id FROM continente WHERE Ine >= 70700 AND Ine < 70800 "
                                            "AND jetlike(?, nome) ORDER BY nome COLLATE TEXTO, rowid",
                                            {padrao});
        while (c.next()) ids.push_back(c.value(0).toLongLong());
        for (const auto& n : r.nos) obtidos.push_back(n.id);
        EXPECT_GT(ids.size(), 1000u);
        EXPECT_EQ(obtidos, ids);
    }
}

// On the demo folder's toponyms (real names of the whole mainland): every
// district, and every council of one, by letters of several kinds, the rows
// and texts of the statement that the engine would run.
TEST(PesquisaNaBaseDemo, MesmasLinhasETextosQueAInstrucaoDaBase)
{
    // The demo base is copied into a temporary folder, so the test never writes to the demo file.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString origem = QDir(QStringLiteral(VORN_PASTA_DEMO)).filePath("bd/portugal2002.sqlite");
    // The test is skipped, not failed, when the demo folder lacks the base.
    if (!QFileInfo::exists(origem)) GTEST_SKIP() << "no demo folder: " << origem.toStdString();
    const QString caminho = pasta.filePath("topo.sqlite");
    ASSERT_TRUE(QFile::copy(origem, caminho));
    const QSqlDatabase db = vorn::platform::openDatabase(caminho);

    // A scope is one district searched by name, or one council searched by council. de and ate are
    // its code range, with ate excluded.
    struct Ambito {
        QString distrito, concelho;
        bool porConcelho;
        qint64 de, ate;
    };
    std::vector<Ambito> ambitos;
    {
        QSqlQuery q = vorn::platform::query(db, "SELECT DD, desig FROM distritos ORDER BY rowid");
        while (q.next()) {
            const qint64 dd = q.value(0).toLongLong();
            // For example, district 7 spans 70000 to 79999.
            ambitos.push_back({q.value(1).toString(), QString(), false, dd * 10000, (dd + 1) * 10000});
        }
        QSqlQuery c =
            vorn::platform::query(db, "SELECT DDCC, desig FROM concelhos WHERE DDCC LIKE '03%' ORDER BY rowid LIMIT 4");
        while (c.next()) {
            const qint64 ddcc = c.value(0).toLongLong();
            ambitos.push_back({QString(), c.value(1).toString(), true, ddcc * 100, (ddcc + 1) * 100});
        }
    }
    // The check needs more than 18 scopes in total before any comparison.
    ASSERT_GT(ambitos.size(), 18u);
    const std::pair<const char*, bool> casos[] = {{"", true},    {"a", false},   {"ÃO", true},
                                                  {"s?o", true}, {"de v", true}, {"zzz", true}};
    constexpr std::size_t nCasos = std::size(casos);

    // The statement of one scope and letters keeps the rows of the scope's
    // codes whose names match, in the collation's order of their names and
    // then the stored order. That order is the engine's: it sorts the
    // table's distinct names and tells which ones it holds equal; the rows
    // then follow their names' places, and their rowids among equal names.
    QHash<QString, int> lugarDoNome;
    {
        // LAG compares each distinct binary name with the one before it under TEXTO. The place
        // grows only when the two differ, so names the collation holds equal share a place. For
        // example, names A, B, C with B equal to A get places 1, 1, 2.
        QSqlQuery q = vorn::platform::query(
            db, "SELECT nome, (nome COLLATE TEXTO) = LAG(nome) OVER (ORDER BY nome COLLATE TEXTO) "
                "FROM (SELECT DISTINCT nome COLLATE BINARY AS nome FROM continente) ORDER BY nome COLLATE TEXTO");
        int lugar = 0;
        while (q.next()) {
            if (!q.value(1).toBool()) ++lugar;
            lugarDoNome.insert(q.value(0).toString(), lugar);
        }
    }
    struct Linha {
        int lugar;
        qint64 rowid, id, ine;
        QString texto;
        std::array<bool, nCasos> casa;
    };
    std::vector<Linha> tabela;
    {
        // One pass over the table reads, for every row, its text and whether each of the six
        // patterns matches it. The parish name is the first parish row by rowid, and EXISTS picks
        // the text format.
        QString sql =
            QStringLiteral("SELECT c.rowid, c.id, c.Ine, c.nome, c.\"descrição\", "
                           "(SELECT f.desig FROM freguesias f WHERE f.DDCCFF = c.Ine ORDER BY f.rowid LIMIT 1), "
                           "EXISTS (SELECT 1 FROM freguesias f WHERE f.DDCCFF = c.Ine)");
        QVariantList padroes;
        for (const auto& [letras, meio] : casos) {
            const QString l = QString::fromUtf8(letras);
            // Each pattern adds a jetlike column, so the match for case k is in column 7+k.
            sql += QStringLiteral(", jetlike(?, c.nome)");
            padroes << (meio ? "*" + l + "*" : l + "*");
        }
        QSqlQuery q = vorn::platform::query(db, sql + QStringLiteral(" FROM continente c"), padroes);
        while (q.next()) {
            const QString nome = q.value(3).toString(),
                          descricao = q.value(4).isNull() ? QString() : q.value(4).toString();
            // Every name of the table must have a place, or the expected order would be
            // incomplete.
            ASSERT_TRUE(lugarDoNome.contains(nome)) << nome.toStdString();
            Linha l{lugarDoNome.value(nome),
                    q.value(0).toLongLong(),
                    q.value(1).toLongLong(),
                    q.value(2).toLongLong(),
                    q.value(6).toBool() ? nome + " / " + q.value(5).toString() + "(" + descricao + ")"
                                        : nome + " / " + descricao,
                    {}};
            for (std::size_t k = 0; k < nCasos; ++k) l.casa[k] = q.value(int(7 + k)).toBool();
            tabela.push_back(std::move(l));
        }
    }
    // Sorting by place and then rowid gives the order that the statement of any scope and letters
    // would return.
    std::sort(tabela.begin(), tabela.end(),
              [](const Linha& a, const Linha& b) { return std::tie(a.lugar, a.rowid) < std::tie(b.lugar, b.rowid); });

    std::size_t linhas = 0;
    for (const Ambito& a : ambitos)
        for (std::size_t k = 0; k < nCasos; ++k) {
            const auto& [letras, meio] = casos[k];
            SCOPED_TRACE((a.distrito + a.concelho).toStdString() + " " + letras + (meio ? " meio" : " ini"));
            std::vector<qint64> ids;
            std::vector<QString> esperados;
            for (const Linha& l : tabela)
                if (l.ine >= a.de && l.ine < a.ate && l.casa[k]) {
                    ids.push_back(l.id);
                    esperados.push_back(l.texto);
                }
            const ResultadoPesquisa r =
                pesquisaToponimos(db, {a.distrito, a.concelho, a.porConcelho, QString::fromUtf8(letras), meio});
            std::vector<qint64> obtidos;
            std::vector<QString> textos;
            for (const auto& n : r.nos) {
                obtidos.push_back(n.id);
                textos.push_back(n.texto);
            }
            // ASSERT stops at the first scope and case that differ, and the trace names them.
            ASSERT_EQ(obtidos, ids);
            ASSERT_EQ(textos, esperados);
            linhas += ids.size();
        }
    // The total across scopes shows that the letters do find rows, and that the comparisons are
    // not all of empty lists.
    EXPECT_GT(linhas, 1000u) << "the letters find rows";
}
