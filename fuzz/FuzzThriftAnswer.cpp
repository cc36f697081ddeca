#include "FuzzSupport.h"

#include "Plugins/Evernote/EDAMNoteStore.h"
#include "Plugins/Evernote/EDAMThrift.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::startApplication();
    return 0;
}

// An answer of the note service as it comes over the network: read as a message and as the answer of
// each call the plug-in makes. Whatever it holds, reading ends, with a result or with an error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer = fuzzsupport::bytes(data, size);
    if (const std::optional<edam::ThriftMessage> message = edam::readMessage(answer)) {
        fuzzsupport::check(message->body.type == edam::TType::Struct);
        const QVariantMap user = edam::userRecord(message->body);
        fuzzsupport::check(user.contains(QStringLiteral("EvernoteUserName")));
        edam::notebookRecord(message->body);
    }
    for (const char *call : {"getUser", "listNotebooks", "createNotebook", "createNote", "shareNote"}) {
        platform::Error error;
        const std::optional<edam::ThriftValue> result = edam::resultOfAnswer(answer, call, &error);
        fuzzsupport::check(result.has_value() != bool(error));
    }
    return 0;
}
