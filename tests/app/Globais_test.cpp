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
        app::reiniciaGlobais();
        closeAllDatabases();
    }

    TempHome dir;
};

} // namespace

TEST_F(GlobaisTest, ReopeningTheToponymyDatabaseKeepsTheOldHandleOnFailure)
{
    app::Globais& g = app::globais();
    EXPECT_EQ(g.raioKm1, 0);
    EXPECT_EQ(g.limitesFreguesias, nullptr);
    createDatabase(dir.filePath("bd/topo.sqlite"));
    g.caminhoBaseDados = resolveInBd("topo.mdb");
    EXPECT_TRUE(app::reabreToponimia().isOpen());
    const QString antes = g.bdToponimia.connectionName();
    g.caminhoBaseDados = resolveInBd("falta.mdb");
    EXPECT_THROW(app::reabreToponimia(), DbError);
    EXPECT_EQ(g.bdToponimia.connectionName(), antes);
    app::reiniciaGlobais();
    EXPECT_FALSE(app::globais().bdToponimia.isValid());
}
