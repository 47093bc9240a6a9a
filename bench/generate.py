#!/usr/bin/env python3
"""Writes the benchmark's new-mail folders under a given folder, the same bytes every time.

Each folder holds about 95% .CNM messages (padded header labels, an X- line, a body of a few
KiB, half of them with CR LF line ends) and 5% noise that must not count: other endings, a
dotfile, a subdirectory. A separate pair of folders holds one message whose body after an
early X- line is 4 KiB or 10 MiB.

Beside the folder of 10,000 messages, a Maildir holds the same messages with the same values as
Internet messages: four in five in new/, the rest in cur/ not yet seen, every third sender's name
as an encoded word that decodes to the same text; and as noise, seen and trashed files in cur/,
files being delivered in tmp/ and hidden ones in new/.

For the charset setting, two more Maildirs of 10,000 messages hold the same Chinese subjects, as
base64 encoded words of gb18030 in one and of UTF-8 in the other, each subject split across
several adjacent words as mailers split long ones.
"""
import base64
import os
import random
import sys

SIZES = [0, 10, 1000, 10000, 100000]
WORDS = ("budget meeting rota build parcel printer lunch minutes ticket release review "
         "holiday invoice report backup server update schedule agenda notes").split()
PEOPLE = ["Ada Lindqvist <ada@mercury.example>", "Marek Novak <marek@venus.example>",
          "Build robot <ci@builds.example>", "Helpdesk <helpdesk@mercury.example>",
          "Joan Pereira <joan@mercury.example>"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]


def pad(label, value):
    return label.ljust(15) + value


def message(rng, body_bytes):
    date_label = "Date sent:" if rng.random() < 0.3 else "Date:"
    lines = [
        pad(date_label, "%s, %d Dec 2026 %02d:%02d:%02d +0100" % (
            rng.choice(DAYS), rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59),
            rng.randint(0, 59))),
        pad("From:", rng.choice(PEOPLE)),
        pad("To:", "you@mercury.example"),
        pad("Subject:", " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 7)))),
        "X-Mailer: CNM Gateway 2.4",
        "X-Priority: 3",
        "",
    ]
    body = []
    size = 0
    while size < body_bytes:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14)))
        body.append(line)
        size += len(line) + 1
    return lines + body


def write_message(path, lines, crlf):
    ending = "\r\n" if crlf else "\n"
    with open(path, "w", newline="") as out:
        out.write(ending.join(lines) + ending)


def make_folder(root, count):
    folder = os.path.join(root, "mail-%d" % count)
    if os.path.isdir(folder) and os.path.exists(os.path.join(folder, ".complete")):
        return folder
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(count)
    for i in range(count):
        write_message(os.path.join(folder, "%08d.CNM" % i), message(rng, rng.randint(1024, 6144)),
                      i % 2 == 1)
    noise = max(1, count // 19)
    for i in range(noise):
        ending = [".TXT", ".CNM.bak", ".cnmx", ""][i % 4]
        write_message(os.path.join(folder, "noise%06d%s" % (i, ending)), message(rng, 512), False)
    write_message(os.path.join(folder, ".hidden.CNM"), message(rng, 512), False)
    os.makedirs(os.path.join(folder, "sub.CNM"), exist_ok=True)
    open(os.path.join(folder, ".complete"), "w").close()
    return folder


def encoded_sender(person):
    """The sender with its name as a Q-encoded word: it decodes to the name as it stands."""
    name, address = person.split(" <")
    return "=?utf-8?q?%s?= <%s" % (name.replace(" ", "_"), address)


def internet_message(lines, index):
    """The new-mail message's lines as an Internet message's header and body."""
    fields = {}
    body_at = lines.index("")
    for line in lines[:body_at]:
        if not line.startswith("X-"):
            fields[line[:15].strip()] = line[15:]
    date = fields.get("Date:", fields.get("Date sent:"))
    sender = fields["From:"]
    if index % 3 == 0:
        sender = encoded_sender(sender)
    header = ["Return-Path: <bounce@mercury.example>",
              "Received: from relay.mercury.example by mercury.example with LMTP",
              "Date: " + date, "From: " + sender, "To: " + fields["To:"],
              "Subject: " + fields["Subject:"], "Message-ID: <%d@mercury.example>" % index,
              "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"]
    return header + lines[body_at:]


def make_maildir(root, count):
    """A Maildir whose new mail has the values of make_folder(root, count)'s."""
    folder = os.path.join(root, "maildir-%d" % count)
    if os.path.isdir(folder) and os.path.exists(os.path.join(folder, ".complete")):
        return folder
    for sub in ("new", "cur", "tmp"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    rng = random.Random(count)
    for i in range(count):
        lines = internet_message(message(rng, rng.randint(1024, 6144)), i)
        if i % 5 == 4:
            name = os.path.join("cur", "1766301234.M%06dP4242.mercury:2,%s" % (
                i, "F" if i % 2 else ""))
        else:
            name = os.path.join("new", "1766301234.M%06dP4242.mercury" % i)
        write_message(os.path.join(folder, name), lines, i % 2 == 1)
    noise = max(1, count // 19)
    for i in range(noise):
        lines = internet_message(message(rng, 512), count + i)
        name = [os.path.join("cur", "1766200000.M%06dP1.mercury:2,S" % i),
                os.path.join("cur", "1766200000.M%06dP2.mercury:2,ST" % i),
                os.path.join("tmp", "1766300000.M%06dP3.mercury" % i),
                os.path.join("new", ".1766300000.M%06dP4.mercury" % i)][i % 4]
        write_message(os.path.join(folder, name), lines, False)
    open(os.path.join(folder, ".complete"), "w").close()
    return folder


CHINESE = ("会议 预算 报告 周末 项目 更新 服务器 备份 发票 假期 日程 通知 审核 版本 打印机 午餐 "
           "纪要 值班 包裹 议程").split()


def encoded_words(text, charset, chars_per_word=8):
    """`text` as adjacent base64 words of `charset`, `chars_per_word` characters each."""
    words = []
    for at in range(0, len(text), chars_per_word):
        part = text[at:at + chars_per_word].encode(charset)
        words.append("=?%s?B?%s?=" % (charset, base64.b64encode(part).decode("ascii")))
    return "\r\n ".join(words) if len(words) > 3 else " ".join(words)


def make_charset_maildir(root, count, charset):
    """A Maildir of `count` messages, all in new/, whose subjects are Chinese in words of
    `charset`: the same subjects for every charset."""
    folder = os.path.join(root, "maildir-%s-%d" % (charset, count))
    if os.path.isdir(folder) and os.path.exists(os.path.join(folder, ".complete")):
        return folder
    for sub in ("new", "cur", "tmp"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    rng = random.Random(count)
    for i in range(count):
        subject = "".join(rng.choice(CHINESE) for _ in range(rng.randint(2, 9)))
        lines = ["Return-Path: <bounce@mercury.example>",
                 "Date: Mon, 21 Dec 2026 09:%02d:%02d +0800" % (i // 60 % 60, i % 60),
                 "From: " + PEOPLE[i % len(PEOPLE)],
                 "Subject: " + encoded_words(subject, charset),
                 "Message-ID: <%d@mercury.example>" % i, "MIME-Version: 1.0", "",
                 "body"]
        write_message(os.path.join(folder, "new", "1766301234.M%06dP4242.mercury" % i), lines,
                      i % 2 == 1)
    open(os.path.join(folder, ".complete"), "w").close()
    return folder


MBOX_SIZES = [1000, 10000, 100000]


def mbox_lines(rng):
    """Body lines to draw from: an mbox of a gigabyte is not written word by word."""
    return [" ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14))) for _ in range(4096)]


def make_mbox(root, count):
    """An mbox of `count` messages, about 10.7 KiB each (100,000 make about 1 GiB), the same
    bytes every time, each size's file the first messages of the larger ones: Internet
    messages after a "From " line, every fifth read (Status: RO), every third with a
    Content-Length, every tenth holding a quoted ">From " line and one beginning "From "
    inside a paragraph, and a few with CR LF line ends. Returns the path and the number of new
    messages."""
    path = os.path.join(root, "mbox-%d" % count)
    done = path + ".complete"
    fresh = count - (count + 1) // 5
    if os.path.exists(done):
        return path, fresh
    os.makedirs(root, exist_ok=True)
    rng = random.Random(7)
    lines = mbox_lines(rng)
    with open(path, "w", newline="") as out:
        for i in range(count):
            header = internet_message(message(rng, 0), i)[:-1]
            if i % 5 == 4:
                header.append("Status: RO")
            body = []
            size = 0
            wanted = rng.randint(4096, 17800)
            while size < wanted:
                line = lines[rng.randrange(len(lines))]
                body.append(line)
                size += len(line) + 1
            if i % 10 == 0:
                body[len(body) // 2:len(body) // 2] = ["", ">From the archive, as quoted", "text",
                                                       "From within a paragraph"]
            body.append("")
            ending = "\r\n" if i % 50 == 49 else "\n"
            text = ending.join(body) + ending
            if i % 3 == 0:
                header.append("Content-Length: %d" % len(text.encode()))
            out.write("From bounce@mercury.example Mon Dec 21 09:%02d:%02d 2026%s" % (
                i // 60 % 60, i % 60, ending) + ending.join(header) + ending + ending + text)
    open(done, "w").close()
    return path, fresh


def make_mh(root, count):
    """An MH folder whose unseen messages have the values of make_folder(root, count)'s, as
    Internet messages named 1 to count, all in the unseen sequence, and a few seen ones."""
    folder = os.path.join(root, "mh-%d" % count)
    if os.path.isdir(folder) and os.path.exists(os.path.join(folder, ".complete")):
        return folder
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(count)
    for i in range(count):
        lines = internet_message(message(rng, rng.randint(1024, 6144)), i)
        write_message(os.path.join(folder, str(i + 1)), lines, i % 2 == 1)
    seen = max(1, count // 19)
    for i in range(seen):
        write_message(os.path.join(folder, str(count + 1 + i)),
                      internet_message(message(rng, 512), count + i), False)
    with open(os.path.join(folder, ".mh_sequences"), "w") as out:
        out.write("cur: %d\nunseen: 1-%d\n" % (count, count))
    open(os.path.join(folder, ".complete"), "w").close()
    return folder


def make_body_pair(root):
    folders = []
    for name, body in (("body-4k", 4096), ("body-10m", 10 << 20)):
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        rng = random.Random(1)
        write_message(os.path.join(folder, "big.CNM"), message(rng, body), False)
        folders.append(folder)
    return folders


def main():
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    for count in SIZES:
        print(make_folder(root, count))
    for folder in make_body_pair(root):
        print(folder)


if __name__ == "__main__":
    main()
