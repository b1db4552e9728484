// A key given twice: the parser would keep one of the two without a word.
#include "files/configfile.h"
#include "files/jsonkeys.h"

#include <gtest/gtest.h>

using namespace telvora;

TEST(JsonKeys, TheFirstKeyGivenTwiceIsNamedByItsPath)
{
    struct Case {
        const char* json;
        const char* duplicate; // empty: none
    };
    const Case cases[] = {
        {R"({"a": 1, "b": 2})", ""},
        {R"({"a": 1, "a": 2})", "a"},
        {R"({"a": {"x": 1}, "b": {"x": 2}})", ""},
        {R"({"ports": {"P2": {"direction": "F0", "direction": "00"}}})", "ports.P2.direction"},
        {R"({"list": [{"k": 1}, {"k": 2, "k": 3}]})", "list.1.k"},
        {R"({"s": "a,\"b\":{", "t": ["}", "]"], "s2": 1})", ""},
        {R"({"\u0061": 1, "a": 2})", "a"},
        {R"([1, {"x": {}, "x": []}])", "1.x"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> found = json::duplicateKey(QByteArray(c.json));
        // No duplicate becomes a null QString, which Qt compares equal to an empty one.
        EXPECT_EQ(found.value_or(QString()), QString::fromUtf8(c.duplicate)) << c.json;
    }
}

TEST(JsonKeys, AConfigurationFileWithAKeyTwiceIsRefused)
{
    QByteArray text = config::toJson(module::kFactoryConfiguration);
    text.replace("\"idCode\": \"01\",", "\"idCode\": \"01\",\n    \"idCode\": \"07\",");
    // If the writer's layout changed, the replacement would find nothing and the text would stay
    // valid; this stops the test there.
    ASSERT_TRUE(text.contains("\"07\"")) << text.constData();
    QString error;
    EXPECT_FALSE(config::fromJson(text, &error).has_value());
    EXPECT_EQ(error, "idCode: the key appears twice");
}
