/*
 * Tests how ComboCDOS fills a combo box with the 18 district codes, selects the configured
 * district at load without writing anything, and later stores the code, name and connection only
 * when the text is a whole known code. The fixture builds a local database in a temporary home
 * with NomeCPD and CodigoCPD rows and a connection setting for every district. It points `g` at
 * that database, and TearDown resets `g` and closes all databases. The cases read the stored rows
 * straight back with leConfiguracao, so they check what was written, not only what the combo
 * shows.
 */
#include "app/ComboCDOS.h"

#include "app/Globais.h"
#include "navigation/DistritosCDOS.h"
#include "platform/Configuracao.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Schema.h"
#include "platform/Settings.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::navegacao;

namespace {

class ComboCDOSTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        local = platform::createDatabase(home.filePath(QStringLiteral("local.sqlite")));
        platform::criaTabelasLocais(local);
        platform::acrescentaConfiguracao(local, QStringLiteral("NomeCPD"), QStringLiteral("Évora"));
        platform::acrescentaConfiguracao(local, QStringLiteral("CodigoCPD"), QStringLiteral("07"));
        g.bdConfiguracao = local;
        g.cpdNome = QStringLiteral("Évora");
        g.cpdCodigo = QStringLiteral("07");
        // Gives every district its own setting, so each valid code has a connection string that
        // differs from the others, and the case can tell which district was chosen.
        for (const DistritoCDOS& d : distritosCDOS())
            platform::setInstallSetting(QStringLiteral("ligacoesCDOS/") + d.codigo, ligacao(d.codigo));
    }
    void TearDown() override
    {
        g = app::Globais();
        local = QSqlDatabase();
        platform::closeAllDatabases();
    }

    // Builds a different string for each code, for example "05" gives "...Password=p05...Data
    // Source=cdos05,1433".
    static QString ligacao(const QString& codigo)
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Password=p%1;User ID=u;Initial Catalog=PCGO;Data Source=cdos%1,1433")
            .arg(codigo);
    }
    // An absent row reads as "(sem linha)", so a missing row can be told apart from a stored empty
    // value.
    QString config(const QString& nome) const { return platform::leConfiguracao(local, nome).value_or("(sem linha)"); }

    TempHome home;
    QSqlDatabase local;
    app::Globais g;
    platform::ScopedRecordingMessages mensagens;
};

TEST_F(ComboCDOSTeste, LoadSelectsTheConfiguredDistrictAndStoresNothing)
{
    struct Caso {
        const char* configurado;
        int indice;
        const char* texto;
        QString ligacao; // from an empty one
    };
    // The combo index is the code minus one. "7" and " 5" are padded and trimmed to two digits.
    // "0", "25", a name and an empty text match no district, so nothing is selected and no
    // connection is set.
    const Caso casos[] = {
        {"07", 6, "07", ligacao("07")},
        {"7", 6, "07", ligacao("07")},
        {" 5", 4, "05", ligacao("05")},
        {"18", 17, "18", ligacao("18")},
        {"0", -1, "", {}},
        {"25", -1, "", {}},
        {"Évora", -1, "", {}},
        {"", -1, "", {}},
    };
    for (const Caso& c : casos) {
        g.cpdCodigo = QString::fromUtf8(c.configurado);
        // Cleared before each case, so an empty expected connection proves that the load set none.
        g.ligacaoOcorrencias.clear();
        QComboBox combo;
        ComboCDOS cdos(&combo, g);
        QSignalSpy mudou(&cdos, &ComboCDOS::distritoMudou);
        cdos.iniciaCDOS();
        EXPECT_EQ(combo.count(), 18);
        EXPECT_EQ(combo.itemText(0), "01");
        EXPECT_EQ(combo.currentIndex(), c.indice) << c.configurado;
        EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.texto)) << c.configurado;
        EXPECT_EQ(g.ligacaoOcorrencias, c.ligacao) << c.configurado;
        // distritoMudou fires exactly once when the load selects a district, and not at all when
        // it selects none.
        EXPECT_EQ(mudou.count(), c.ligacao.isEmpty() ? 0 : 1) << c.configurado;
        // Nothing is stored: the configuration keeps its text.
        EXPECT_EQ(g.cpdCodigo, QString::fromUtf8(c.configurado));
        EXPECT_EQ(config("CodigoCPD"), "07");
    }
    // A configured code that reads as none keeps the connection there was.
    g.cpdCodigo = QStringLiteral("25");
    // The value from before the load, which an unmatched code must leave untouched.
    g.ligacaoOcorrencias = ligacao("11");
    QComboBox combo;
    ComboCDOS(&combo, g).iniciaCDOS();
    EXPECT_EQ(g.ligacaoOcorrencias, ligacao("11"));
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(ComboCDOSTeste, TypingStoresOnlyAWholeCode)
{
    QComboBox combo;
    ComboCDOS cdos(&combo, g);
    cdos.iniciaCDOS();
    QSignalSpy mudou(&cdos, &ComboCDOS::distritoMudou);
    // Selects the whole text so that the typed keys replace "07" instead of adding to it.
    combo.lineEdit()->selectAll();

    // "1": no code, so nothing stored and no district current.
    QTest::keyClicks(combo.lineEdit(), "1");
    EXPECT_EQ(combo.currentText(), "1");
    EXPECT_EQ(config("CodigoCPD"), "07");
    EXPECT_EQ(config("NomeCPD"), "Évora");
    EXPECT_EQ(g.cpdCodigo, "07");
    EXPECT_EQ(g.ligacaoOcorrencias, "");
    // Typing "1" clears the connection and still signals once, even though nothing is stored.
    EXPECT_EQ(mudou.count(), 1);

    // "13": Porto chosen and stored.
    QTest::keyClicks(combo.lineEdit(), "3");
    EXPECT_EQ(config("CodigoCPD"), "13");
    EXPECT_EQ(config("NomeCPD"), "Porto");
    EXPECT_EQ(g.cpdNome, "Porto");
    EXPECT_EQ(g.ligacaoOcorrencias, ligacao("13"));
    EXPECT_EQ(mudou.count(), 2);

    // "139", then back to "13" and on to "19": only "13" was ever stored.
    QTest::keyClicks(combo.lineEdit(), "9");
    // "139" is not a code, so the connection is cleared. The backspace back to "13" restores
    // Porto's connection.
    EXPECT_EQ(g.ligacaoOcorrencias, "");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(g.ligacaoOcorrencias, ligacao("13"));
    QTest::keyClick(combo.lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo.lineEdit(), "9");
    EXPECT_EQ(combo.currentText(), "19");
    EXPECT_EQ(config("CodigoCPD"), "13");
    EXPECT_EQ(config("NomeCPD"), "Porto");
    EXPECT_EQ(g.ligacaoOcorrencias, "");

    // Leaving it with a non-code stores nothing either.
    QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
    // A Tab focus-out counts as leaving the combo, yet with "19" in the box nothing is written.
    QApplication::sendEvent(&combo, &sai);
    EXPECT_EQ(config("CodigoCPD"), "13");
    EXPECT_EQ(g.ligacaoOcorrencias, "");
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(ComboCDOSTeste, PickingAndLeavingTheCombo)
{
    QComboBox combo;
    ComboCDOS cdos(&combo, g);
    cdos.iniciaCDOS();
    QSignalSpy mudou(&cdos, &ComboCDOS::distritoMudou);

    // Picking an entry makes it current at once.
    combo.setCurrentIndex(4);
    EXPECT_EQ(config("CodigoCPD"), "05");
    EXPECT_EQ(config("NomeCPD"), "Castelo Branco");
    EXPECT_EQ(g.ligacaoOcorrencias, ligacao("05"));
    EXPECT_EQ(mudou.count(), 1);

    // Leaving without an edit stores the same again; the district did not change.
    platform::exec(local, "UPDATE fileloc SET caminho = 'x'");
    QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
    // The UPDATE above overwrote every stored value with 'x', so reading "05" and the name back
    // proves that leaving the combo wrote both again.
    QApplication::sendEvent(&combo, &sai);
    EXPECT_EQ(config("CodigoCPD"), "05");
    EXPECT_EQ(config("NomeCPD"), "Castelo Branco");
    // The count stays at one because the district is still 05.
    EXPECT_EQ(mudou.count(), 1);

    // Opening its own list is no leaving.
    platform::exec(local, "UPDATE fileloc SET caminho = 'x'");
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    // A focus-out for the combo's own popup is not treated as leaving, so the 'x' written just
    // before stays.
    QApplication::sendEvent(&combo, &popup);
    EXPECT_EQ(config("CodigoCPD"), "x");
}

} // namespace
