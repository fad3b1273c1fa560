#pragma once
// An occurrence database of its own on the test PostgreSQL server: the three
// tables the query reads, in schema dbo, read through QODBC by a login that
// may only read them and whose password needs quoting in an ODBC string.
#include "navigation/DistritosCDOS.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/ServidorPg.h"
#include "support/TabelasOcorrencias.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <gtest/gtest.h>

namespace vorn::testes {

// One row of dbo.OCORRENCIA.
struct Oc {
    qint64 numero = 0;
    QVariant natureza = 1200;
    QVariant concelho = QStringLiteral("Mação");
    QVariant local = QStringLiteral("Cardigos");
    QVariant latitude = QStringLiteral("N39º40'5.7274''");
    QVariant longitude = QStringLiteral("W8º7'59.182''");
    int horas = 1; // before the server's clock
    bool fechada = false, anulada = false, falsoAlarme = false;
    int estado = 1, gravidade = 1; // rows 1 to 5 exist, others do not
};

// A database of its own on the test server, made by criaBase and dropped by
// apagaBase.
class DadosOcorrencias {
protected:
    void criaBase()
    {
        const ServidorPg& s = servidorPg();
        ASSERT_TRUE(s.valido()) << s.erro.toStdString();
        static int contador = 0;
        base = QStringLiteral("pcgo_%1_%2").arg(QCoreApplication::applicationPid()).arg(++contador);
        leitor = QStringLiteral("leitor_") + base;
        admin = abre(QStringLiteral("postgres"), s.utilizador, s.senha);
        ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
        executa(admin, QStringLiteral("CREATE DATABASE %1").arg(base));
        executa(admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(leitor, SENHA_LEITOR));
        dados = abre(base, s.utilizador, s.senha);
        ASSERT_TRUE(dados.isOpen()) << dados.lastError().text().toStdString();
        for (const char* sql : TABELAS_OCORRENCIAS) executa(dados, QString::fromUtf8(sql));
        executa(dados, QStringLiteral("GRANT USAGE ON SCHEMA dbo TO %1").arg(leitor));
        executa(dados, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA dbo TO %1").arg(leitor));
        ligacao = ligacaoPg(base, leitor, SENHA_LEITOR);
    }

    void apagaBase()
    {
        dados.close();
        dados = QSqlDatabase();
        QSqlDatabase::removeDatabase(base);
        if (admin.isOpen()) {
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base));
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(leitor));
        }
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("postgres"));
    }

    // An ODBC string for a database of the test server, through psqlODBC.
    static QString ligacaoPg(const QString& bd, const QString& utilizador, const QString& senha)
    {
        return QStringLiteral("DRIVER=%1;SERVER=127.0.0.1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(navegacao::valorOdbc(driverPg()), servidorPg().porta, bd, navegacao::valorOdbc(utilizador),
                 navegacao::valorOdbc(senha));
    }

    static QSqlDatabase abre(const QString& bd, const QString& utilizador, const QString& senha)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), bd);
        db.setDatabaseName(ligacaoPg(bd, utilizador, senha));
        db.open();
        return db;
    }

    static void executa(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        for (const QVariant& v : valores) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    void ocorrencia(const Oc& o)
    {
        executa(dados,
                QStringLiteral(
                    "INSERT INTO dbo.OCORRENCIA (IDOCORRENCIA, ANOOCORRENCIA, CODIGONATUREZAOCORRENCIA, "
                    "NOMECONCELHOOCORRENCIA, LOCALOCORRENCIA, LATITUDEWGS84OCORRENCIA, LONGITUDEWGS84OCORRENCIA, "
                    "DATAHORAOCORRENCIA, DATAHORAFECHOOPERACIONAL, OCORRENCIAANULADA, FALSOALARME, "
                    "IDESTADOOCORRENCIA, IDGRAVIDADEACTUALOCORRENCIA) VALUES (?, "
                    "CAST(EXTRACT(YEAR FROM LOCALTIMESTAMP) AS integer), ?, ?, ?, ?, ?, "
                    "LOCALTIMESTAMP - ? * INTERVAL '1 hour', CASE WHEN ? = 1 THEN LOCALTIMESTAMP END, ?, ?, ?, ?)"),
                {o.numero, nulo<int>(o.natureza), nulo<QString>(o.concelho), nulo<QString>(o.local),
                 nulo<QString>(o.latitude), nulo<QString>(o.longitude), o.horas, int(o.fechada), int(o.anulada),
                 int(o.falsoAlarme), o.estado, o.gravidade});
    }

    // A Null of the column's type where the value is none.
    template <typename T>
    static QVariant nulo(const QVariant& v)
    {
        return v.isValid() ? v : QVariant(QMetaType::fromType<T>());
    }

    static inline const QString SENHA_LEITOR = QStringLiteral("le;it}or{=1");

    QString base, leitor, ligacao;
    QSqlDatabase admin, dados;
};

// The same with a program folder of its own, messages and opened files recorded.
class BaseOcorrencias : public ::testing::Test, public DadosOcorrencias {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        criaBase();
    }
    void TearDown() override { apagaBase(); }

    TempHome home;
    platform::ScopedRecordingMessages mensagens;
    platform::ScopedRecordingShell shell;
};

} // namespace vorn::testes
