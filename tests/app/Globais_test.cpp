/*
 * Checks the default values of Globais and reabreToponimia. Opening "topo.mdb" through resolveInBd
 * reaches the bd/topo.sqlite file created here. A failed reopen throws DbError and keeps the
 * earlier connection, and assigning a fresh Globais releases it.
 */
#include "app/Globais.h"

#include "platform/Database.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::platform;

namespace {

class GlobaisTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        g = app::Globais();
        closeAllDatabases();
    }

    TempHome dir;
    app::Globais g;
};

} // namespace

TEST_F(GlobaisTest, ReopeningTheToponymyDatabaseKeepsTheOldHandleOnFailure)
{
    EXPECT_EQ(g.raioKm1, 0);
    EXPECT_EQ(g.limitesFreguesias, nullptr);
    createDatabase(dir.filePath("bd/topo.sqlite"));
    g.caminhoBaseDados = resolveInBd("topo.mdb");
    EXPECT_TRUE(g.reabreToponimia().isOpen());
    const QString antes = g.bdToponimia.connectionName();
    g.caminhoBaseDados = resolveInBd("falta.mdb");
    EXPECT_THROW(g.reabreToponimia(), DbError);
    EXPECT_EQ(g.bdToponimia.connectionName(), antes);
    g = app::Globais();
    EXPECT_FALSE(g.bdToponimia.isValid());
}
