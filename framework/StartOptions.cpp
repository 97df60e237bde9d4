#include "framework/StartOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

StartOptions &StartOptions::instance()
{
    static StartOptions options;
    return options;
}

void StartOptions::parse()
{
    parse(QCoreApplication::arguments());
}

void StartOptions::parse(const QStringList &arguments)
{
    const QCommandLineOption optCalibration(QStringLiteral("calibration"));
    const QCommandLineOption optNoCalibration(QStringLiteral("no-calibration"));
    const QCommandLineOption optOneWireGrad(QStringLiteral("onewiregrad"));
    const QCommandLineOption optW(QStringLiteral("w"));

    QCommandLineParser parser;
    parser.addOption(optCalibration);
    parser.addOption(optNoCalibration);
    parser.addOption(optOneWireGrad);
    parser.addOption(optW);
    parser.process(arguments);

    calibration = calibration || parser.isSet(optCalibration);
    calibration = calibration && !parser.isSet(optNoCalibration);
    onewiregrad = onewiregrad || parser.isSet(optOneWireGrad) || parser.isSet(optW);
}
