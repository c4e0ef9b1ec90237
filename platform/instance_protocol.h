#pragma once
// What a later process and the instance say to each other, the same over
// every backend's channel: the command as one line; the answer "ok", or "no"
// and the instance's message for the person.
#include "platform/instance.h"

#include <QByteArray>

namespace qorv::platform {

// Neither line is ever longer; a longer one is not ours.
inline constexpr int longestLine = 512;

QByteArray answerLine(const QString &answer);
// `line` without its line end.
InstanceChannel::HandOver readAnswer(const QByteArray &line);

// The person's messages (in Chinese) for a hand-over that failed.
inline QString noAnswer() { return QStringLiteral("正在运行的 Qorvinel 没有应答"); }
inline QString connectionBroken() { return QStringLiteral("正在运行的 Qorvinel 中断了连接"); }
inline QString notSameUser() { return QStringLiteral("命令通道的另一端不是当前用户的程序"); }

} // namespace qorv::platform
