#pragma once
// What the fuzz targets share: the failure of an invariant (with its reason
// on stderr), the program's surroundings set up once (a Qt application, a
// program folder of its own, messages and the shell recorded), texts taken
// from the fuzzer's bytes, and an XML reader of the maps written.
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::fuzz {

// Stops the run, naming the invariant broken and the values it concerns.
[[noreturn]] inline void falha(const char* porque, const QString& detalhe = QString())
{
    std::fprintf(stderr, "\n*** invariante violado: %s\n%s\n", porque, detalhe.toUtf8().constData());
    std::abort();
}

inline void exige(bool ok, const char* porque, const QString& detalhe = QString())
{
    if (!ok) falha(porque, detalhe);
}

// A text of at most `max` bytes of the input, read as UTF-8.
inline QString texto(FuzzedDataProvider& d, std::size_t max = 64)
{
    const std::string s = d.ConsumeRandomLengthString(max);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The program's surroundings, made once per process: a Qt application (the
// SQL drivers are plugins), a program folder of its own ($VORN_HOME), every
// message and every opened file recorded instead of shown.
class Ambiente {
public:
    static Ambiente& um()
    {
        static Ambiente* a = new Ambiente;
        return *a;
    }
    QString pasta() const { return pasta_->path(); }
    platform::RecordingMessages& mensagens() { return *mensagens_.operator->(); }
    platform::RecordingShell& shell() { return *shell_.operator->(); }
    // Each input starts as a first refresh: no damaged rows told before.
    void limpa()
    {
        mensagens() = platform::RecordingMessages();
        shell().opened.clear();
        shell().vistas.clear();
        shell().linhas.clear();
    }

private:
    Ambiente()
    {
        static int argc = 1;
        static char nome[] = "vorn-fuzz";
        static char* argv[] = {nome, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own warnings on damaged input are not findings, and slow the run.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app_ = new QCoreApplication(argc, argv);
        // Under /dev/shm where there is one: the maps are written at every input.
        // A run that names its temporary folder (scripts/fuzz) keeps it there.
        pasta_ = new QTemporaryDir(qEnvironmentVariableIsEmpty("TMPDIR") && QFile::exists(QStringLiteral("/dev/shm"))
                                       ? QStringLiteral("/dev/shm/vorn-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/vorn-fuzz-XXXXXX"));
        qputenv("VORN_HOME", QFile::encodeName(pasta_->path()));
        // libFuzzer ends a run, and each job of a fork run, with exit(): the
        // folder goes with the process. One that ends on a finding leaves it.
        pastaNoFim() = QFile::encodeName(pasta_->path()).toStdString();
        std::atexit([] {
            std::error_code erro;
            std::filesystem::remove_all(pastaNoFim(), erro);
        });
    }
    static std::string& pastaNoFim()
    {
        static std::string p;
        return p;
    }
    QCoreApplication* app_ = nullptr;
    QTemporaryDir* pasta_ = nullptr;
    platform::ScopedRecordingMessages mensagens_;
    platform::ScopedRecordingShell shell_;
};

// An element of a map as an XML reader gives it back: its name, the text
// of its character data (entities resolved, CDATA sections included) and
// its attributes.
struct ElementoXml {
    QString nome;
    QString texto;
    int profundidade = 0;
};

struct LeituraXml {
    bool bemFormado = false;
    QString erro;
    std::vector<ElementoXml> elementos; // in document order, by their start
    std::vector<const ElementoXml*> todos(const QString& nome) const
    {
        std::vector<const ElementoXml*> r;
        for (const ElementoXml& e : elementos)
            if (e.nome == nome) r.push_back(&e);
        return r;
    }
};

// Reads a whole document with QXmlStreamReader; the text of an element is
// the character data directly inside it.
inline LeituraXml leXml(const QByteArray& bytes)
{
    LeituraXml r;
    QXmlStreamReader x(bytes);
    std::vector<std::size_t> abertos;
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            r.elementos.push_back({x.name().toString(), QString(), int(abertos.size())});
            abertos.push_back(r.elementos.size() - 1);
            break;
        case QXmlStreamReader::EndElement:
            if (!abertos.empty()) abertos.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!abertos.empty()) r.elementos[abertos.back()].texto += x.text();
            break;
        default: break;
        }
    }
    r.bemFormado = !x.hasError();
    r.erro = x.errorString();
    return r;
}

inline QByteArray leFicheiro(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A value as a map can hold it: XML 1.0 has no place for the characters
// it forbids, which the writer drops.
inline QString semProibidosXml(const QString& v)
{
    QString r;
    for (char32_t c : v.toUcs4())
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF))
            r += QString::fromUcs4(&c, 1);
    return r;
}

} // namespace vorn::fuzz
