#pragma once
// The three tables of a district occurrence server that the occurrence query
// reads, in schema dbo, as the tests and the benchmark create them on
// PostgreSQL (with the columns the query uses and a few more of the kind a
// server holds), and their state and severity rows 1 to 5.
namespace vorn::testes {

inline constexpr const char* TABELAS_OCORRENCIAS[] = {
    "CREATE SCHEMA dbo",
    "CREATE TABLE dbo.ESTADO_OCORRENCIA (IDESTADOOCORRENCIA integer PRIMARY KEY, NOMEESTADOOCORRENCIA varchar(50))",
    "CREATE TABLE dbo.GRAVIDADE_OCORRENCIA (IDGRAVIDADEOCORRENCIA integer PRIMARY KEY, "
    "NOMEGRAVIDADEOCORRENCIA varchar(50))",
    "INSERT INTO dbo.ESTADO_OCORRENCIA VALUES (1, 'Despacho'), (2, 'Em curso'), (3, 'Em resolução'), "
    "(4, 'Em conclusão'), (5, 'Vigilância')",
    "INSERT INTO dbo.GRAVIDADE_OCORRENCIA VALUES (1, 'Residual'), (2, 'Reduzida'), (3, 'Moderada'), "
    "(4, 'Elevada'), (5, 'Muito elevada')",
    "CREATE TABLE dbo.OCORRENCIA (IDENTITYOCORRENCIA serial PRIMARY KEY, IDOCORRENCIA bigint, "
    "ANOOCORRENCIA integer, CODIGONATUREZAOCORRENCIA integer, NOMECODIGONATUREZAOCORRENCIA varchar(100), "
    "NOMEDISTRITOOCORRENCIA varchar(50), NOMECONCELHOOCORRENCIA varchar(100), "
    "NOMEFREGUESIAOCORRENCIA varchar(150), LOCALOCORRENCIA varchar(200), PONTOREFOCORRENCIA varchar(200), "
    "LATITUDEWGS84OCORRENCIA varchar(50), LONGITUDEWGS84OCORRENCIA varchar(50), "
    "DATAHORAOCORRENCIA timestamp, DATAHORAFECHOOPERACIONAL timestamp, OCORRENCIAANULADA smallint, "
    "FALSOALARME smallint, IDESTADOOCORRENCIA integer, IDGRAVIDADEACTUALOCORRENCIA integer, "
    "DESCRICAOOCORRENCIA text, OBSERVACOESFECHOOPERACIONAL text)",
    "CREATE INDEX ON dbo.OCORRENCIA (DATAHORAOCORRENCIA)",
};

} // namespace vorn::testes
