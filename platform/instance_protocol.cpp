/*
 * Encodes the instance's answer as one line and decodes it in the process that waits.
 */
#include "platform/instance_protocol.h"

namespace qorv::platform {

QByteArray answerLine(const QString &answer)
{
    if (answer.isEmpty())
        return QByteArrayLiteral("ok\n");
    // A newline inside would end the answer early; the 4 bytes reserved are "no " and the line
    // end.
    return "no " + answer.toUtf8().replace('\n', ' ').left(longestLine - 4) + '\n';
}

InstanceChannel::HandOver readAnswer(const QByteArray &line)
{
    using Outcome = InstanceChannel::Outcome;
    if (line == "ok")
        return {Outcome::Delivered, {}};
    if (line.startsWith("no "))
        return {Outcome::Refused, QString::fromUtf8(line.mid(3))};
    return {Outcome::Failed, QStringLiteral("正在运行的 Qorvinel 答非所问")};
}

} // namespace qorv::platform
