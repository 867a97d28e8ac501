// The real progress windows, with the modal questions answered from a script and
// the error window recorded instead of shown.
#pragma once

#include "dialogs.h"

#include <QStringList>

namespace testing_support {

// Answers each question at once from values the test sets beforehand, and notes what was asked in
// string lists the test reads afterwards. Folders and Chosen are queues used up from the front,
// giving an empty string when they run out; OpenFile and SaveFile share Chosen, so its entries
// must stand in the order of the calls. The other answers stay the same for every call.
class ScriptedDialogs : public shell::WindowDialogs {
public:
    using WindowDialogs::WindowDialogs;
    void ShowError(const QString& message) override { Errors << message; }
    QString AskReplace(const QString& path, const QString&, const QString&) override {
        Asked << path;
        return ReplaceAnswer;
    }
    void AskStopRun(const QString& question, std::function<void(const QString&)> answered) override {
        StopQuestions << question;
        // Called before AskStopRun returns, so the caller's callback runs nested inside its own
        // call.
        answered(StopAnswer);
    }
    QString AskHistoryNotes(const QString& name) override {
        NotesAsked << name;
        return Notes;
    }
    QString BrowseForFolder(const QString&, const QString& title) override {
        Browsed << title;
        return Folders.isEmpty() ? QString() : Folders.takeFirst();
    }
    QString OpenFile(const QString& title, const QString& filter, const QString& folder = {}) override {
        // Title "Open", filter "*.zip" and folder "/tmp" are noted as "Open *.zip in /tmp";
        // without a folder the " in " part is left out.
        Opened << title + " " + filter + (folder.isEmpty() ? QString() : " in " + folder);
        return Chosen.isEmpty() ? QString() : Chosen.takeFirst();
    }
    QString SaveFile(const QString& title, const QString& filter, const QString& folder) override {
        Opened << title + " " + filter + " in " + folder;
        return Chosen.isEmpty() ? QString() : Chosen.takeFirst();
    }
    QStringList Errors, Asked, NotesAsked, Opened, Chosen, Browsed, Folders, StopQuestions;
    QString ReplaceAnswer = "y", Notes, StopAnswer = "y";
};

}  // namespace testing_support
