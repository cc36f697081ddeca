#pragma once

#include <QString>
#include <QStringList>

// The support report: the program's version and a description of this computer, put on the clipboard
// by a hidden key (Ctrl+Alt+Super+I) for pasting into a support request. Built in this process from the
// system's own files, with no shell and no work file; nothing that names the person or the machine (serial
// numbers, computer and user names, the home folder, the machine id) is left in it.
class RKApplicationInfo {
public:
    static void copyInfo();
    // The report's text; the body is "Not Available" when nothing could be read.
    static QString systemReport();
    // The report of the lines read, with every line naming a key or a private value removed.
    static QString reportFromLines(const QString &version, const QStringList &lines,
                                   const QStringList &privateValues);
    static QString getAppversion();
    // Removes every line of the text that contains the key.
    static void removeThekey(const QString &key, QString &content);
};
