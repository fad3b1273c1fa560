/*
 * Tests for the global message sink and the desktop shell. A recorder replaces the sink for its
 * scope and then puts the previous one back, and Hourglass turns the busy indicator on only for
 * its own scope. With no sink or shell set, questions are answered No and nothing opens.
 * openOrTell reports a failed open through the messages.
 */
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

using namespace vorn::platform;

TEST(Messages, RecorderSeesTextsAndRestoresPrevious)
{
    Messages* before = &messages();
    {
        ScopedRecordingMessages rec;
        messages().show(QStringLiteral("Erro!..."));
        {
            Hourglass h;
            EXPECT_TRUE(messages().hourglassOn());
        }
        EXPECT_FALSE(messages().hourglassOn());
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Erro!...")});
    }
    EXPECT_EQ(before, &messages());
}

TEST(Shell, FailureToOpenIsTold)
{
    ScopedRecordingMessages rec;
    ScopedRecordingShell sh;
    // The recording shell is told to fail, so openOrTell records the path, returns false and tells
    // one message.
    sh->succeed = false;
    EXPECT_FALSE(openOrTell(QStringLiteral("/tmp/temp.kml")));
    EXPECT_EQ(sh->opened, QStringList{QStringLiteral("/tmp/temp.kml")});
    ASSERT_EQ(rec->entries.size(), 1u);
    EXPECT_TRUE(rec->entries[0].text.contains(QStringLiteral("temp.kml")));
}

TEST(Messages, WithoutWindowsQuestionsAreAnsweredNo)
{
    auto antes = setMessages(nullptr);
    messages().show(QStringLiteral("Aviso"));
    EXPECT_FALSE(messages().ask(QStringLiteral("Eliminar?")));
    {
        Hourglass h;
        EXPECT_TRUE(messages().hourglassOn());
    }
    EXPECT_FALSE(messages().hourglassOn());
    // setMessages returns the sink it replaced, and putting it back leaves later tests on the same
    // sink.
    setMessages(std::move(antes));
}

TEST(Shell, WithoutADesktopNothingOpensAndTheOperatorIsTold)
{
    ScopedRecordingMessages rec;
    auto antes = setShell(nullptr);
    EXPECT_FALSE(openOrTell(QStringLiteral("/tmp/lixo.txt")));
    setShell(std::move(antes));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Não foi possível abrir \"/tmp/lixo.txt\": o ambiente de "
                                                       "trabalho não tem programa para este tipo de ficheiro.")});
}
