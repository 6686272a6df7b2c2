// A Prompter for tests: records every prompt in order and answers from
// queues filled in advance. An empty queue answers Cancel.
#pragma once

#include "ui/dialogs.h"
#include "ui/prompter.h"

#include <QFont>
#include <QColor>
#include <QPrinter>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class RecordingPrompter : public Prompter
{
public:
    enum class Kind { Confirm, Inform, OpenFile, SaveFile, Font, Printer };
    struct Prompt
    {
        Kind kind;
        QString text;    // boxes only
        QString caption; // boxes only
        BoxIcon icon = BoxIcon::None;
    };
    struct FontChoice
    {
        QFont font;
        QColor colour;
    };

    std::vector<Prompt> prompts;
    std::deque<bool> confirmations;
    std::deque<std::optional<QString>> files;       // what is typed into a file dialog; nullopt: Cancel
    std::deque<int> encodings;                      // the character set chosen in a dialog that offers them
    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::function<void(QPrinter &)>> printers; // sets the printer up, e.g. to print into a PDF file

    // The message boxes shown, in order.
    std::vector<Prompt> boxes() const
    {
        std::vector<Prompt> out;
        for (const Prompt &p : prompts)
            if (p.kind == Kind::Confirm || p.kind == Kind::Inform)
                out.push_back(p);
        return out;
    }
    const Prompt *lastBox() const
    {
        for (auto it = prompts.rbegin(); it != prompts.rend(); ++it)
            if (it->kind == Kind::Confirm || it->kind == Kind::Inform)
                return &*it;
        return nullptr;
    }
    void clear() { prompts.clear(); }

    bool confirm(const QString &text, const QString &caption) override
    {
        prompts.push_back({Kind::Confirm, text, caption});
        return take(confirmations).value_or(false);
    }
    void inform(const QString &text, const QString &caption, BoxIcon icon) override
    {
        prompts.push_back({Kind::Inform, text, caption, icon});
    }
    bool chooseFile(FileDialog &dialog) override
    {
        prompts.push_back({dialog.mode() == FileDialog::Mode::Open ? Kind::OpenFile : Kind::SaveFile, {}, {}});
        const std::optional<QString> typed = take(files).value_or(std::nullopt);
        if (typed && !dialog.Encodings.isEmpty() && !encodings.empty())
            dialog.EncodingIndex = take(encodings).value_or(dialog.EncodingIndex);
        return typed && dialog.take(*typed);
    }
    bool chooseFont(TFontDialog &dialog) override
    {
        prompts.push_back({Kind::Font, {}, {}});
        const std::optional<FontChoice> choice = take(fonts).value_or(std::nullopt);
        if (!choice)
            return false;
        dialog.Font = choice->font;
        dialog.Color = choice->colour;
        return true;
    }
    bool setUpPrinter(TPrinterSetupDialog &dialog) override
    {
        prompts.push_back({Kind::Printer, {}, {}});
        const auto setUp = take(printers);
        if (!setUp || !*setUp)
            return false;
        (*setUp)(dialog.printer());
        return true;
    }

private:
    template <typename T>
    static std::optional<T> take(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T front = std::move(queue.front());
        queue.pop_front();
        return front;
    }
};
