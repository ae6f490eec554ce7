/*
 * Pins down the exact text that the control layer reads and writes. Inputs are decoded either from
 * raw text, where a refusal carries a kind, a location and a line and column, or from a parsed
 * JSON value, where it is a message alone. Results go the other way, through to_json and the float
 * writer, and are compared character by character. Most checks are tables of rows, and the tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "control/inputs.hpp"
#include "control/json_writer.hpp"
#include "control/operations.hpp"
#include "control/results.hpp"
#include "framework/args.hpp"

namespace tovrel::control {
namespace {

using Kind = Refusal::Kind;

// One refused body. `text` joins location and message with a colon, as in `max_depth: invalid
// value: ...`; when there is no location, the message stands alone.
struct TextRefusalCase {
  const char* name;
  std::string body;
  Kind kind;
  std::string text;  // location and message as the control interface shows them
};

// Input cannot be deduced from the rows, so each caller has to name it. The ASSERT leaves this
// function at the first body that decodes after all, and the rows behind it are then not run.
template <class Input>
void expect_text_refusals(const std::vector<TextRefusalCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_input_text<Input>(c.body);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, c.kind);
    EXPECT_EQ(decoded.error().text(), c.text);
  }
}

// A null counts the same as a missing key for both optional members. An empty app name is
// accepted, and 4294967295, the largest u32, is the last depth that fits.
TEST(ControlInputText, GetAppStateValuesAndBounds) {
  auto plain = decode_input_text<GetAppStateInput>(R"({"app":"Finder"})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->app, "Finder");
  EXPECT_FALSE(plain->include_ax_tree);
  EXPECT_FALSE(plain->max_depth);

  auto nulls = decode_input_text<GetAppStateInput>(R"({"app":"Finder","include_ax_tree":null,"max_depth":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->include_ax_tree);
  EXPECT_FALSE(nulls->max_depth);

  auto full = decode_input_text<GetAppStateInput>(R"({"max_depth":4294967295,"include_ax_tree":false,"app":""})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->app, "");
  EXPECT_EQ(full->include_ax_tree, false);
  EXPECT_EQ(full->max_depth, 4294967295u);

  // The column is that of the last character of the faulty value: the key and colon end at column
  // 23, so the ten digits of 4294967296 end at 33. A number with a fraction or exponent is refused
  // even when it is whole, and -0 counts as a float. The missing `app` is reported at the closing
  // brace, column 10.
  expect_text_refusals<GetAppStateInput>({
      {"above u32", R"({"app":"a","max_depth":4294967296})", Kind::Invalid,
       "max_depth: invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {"negative", R"({"app":"a","max_depth":-1})", Kind::Invalid,
       "max_depth: invalid value: integer `-1`, expected u32 at line 1 column 25"},
      {"fraction", R"({"app":"a","max_depth":2.0})", Kind::Invalid,
       "max_depth: invalid type: floating point `2.0`, expected u32 at line 1 column 26"},
      {"exponent", R"({"app":"a","max_depth":1e2})", Kind::Invalid,
       "max_depth: invalid type: floating point `100.0`, expected u32 at line 1 column 26"},
      {"negative zero", R"({"app":"a","max_depth":-0})", Kind::Invalid,
       "max_depth: invalid type: floating point `-0.0`, expected u32 at line 1 column 25"},
      {"string", R"({"app":"a","max_depth":"3"})", Kind::Invalid,
       "max_depth: invalid type: string \"3\", expected u32 at line 1 column 26"},
      {"boolean as string", R"({"app":"a","include_ax_tree":"true"})", Kind::Invalid,
       "include_ax_tree: invalid type: string \"true\", expected a boolean at line 1 column 35"},
      {"capital App is unknown", R"({"App":"x"})", Kind::Invalid, "missing field `app` at line 1 column 10"},
  });
}

TEST(ControlInputText, RequiredKeysAndTheirOrder) {
  auto action = decode_input_text<PerformActionInput>(R"({"app":"a","element_id":"e","action":"press"})");
  ASSERT_TRUE(action);
  EXPECT_EQ(action->element_id, "e");
  EXPECT_EQ(action->action, "press");
  EXPECT_FALSE(action->confirm);

  // `Confirm` differs in case, so it is an unknown key and confirm keeps its default of false.
  auto value = decode_input_text<SetValueInput>(R"({"app":"a","element_id":"e","value":"v","Confirm":true})");
  ASSERT_TRUE(value);
  EXPECT_FALSE(value->confirm);

  auto confirmed = decode_input_text<SetValueInput>(R"({"confirm":true,"value":"","element_id":"e","app":"a"})");
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(confirmed->confirm);

  // `app` is looked at last: when it is missing along with another key, the other key is named.
  // These missing keys are placed one column before the closing brace: `{"action":"x"}` has 14
  // characters and the refusal says 13. A wrong type in another key is reported while walking, so
  // `element_id` 7 is named although `action` and `app` are missing too.
  expect_text_refusals<PerformActionInput>({
      {"element_id before app", R"({"action":"x"})", Kind::Invalid, "missing field `element_id` at line 1 column 13"},
      {"action before app", R"({"element_id":"e"})", Kind::Invalid, "missing field `action` at line 1 column 17"},
      {"confirm null", R"({"app":"a","element_id":"e","action":"x","confirm":null})", Kind::Invalid,
       "confirm: invalid type: null, expected a boolean at line 1 column 55"},
      {"walking faults before missing keys", R"({"element_id":7})", Kind::Invalid,
       "element_id: invalid type: integer `7`, expected a string at line 1 column 15"},
  });
  // A wrong `app` is found only after the other keys have been walked, so its refusal has no
  // `app:` location and points at the last character before the closing brace. With `{"app":5}`
  // the missing `key` therefore comes first.
  expect_text_refusals<PressKeyInput>({
      {"app number", R"({"key":"k","app":5})", Kind::Invalid,
       "invalid type: integer `5`, expected a string at line 1 column 18"},
      {"app boolean", R"({"key":"k","app":true})", Kind::Invalid,
       "invalid type: boolean `true`, expected a string at line 1 column 21"},
      {"app null", R"({"key":"k","app":null})", Kind::Invalid,
       "invalid type: null, expected a string at line 1 column 21"},
      {"app object", R"({"key":"k","app":{"a":1}})", Kind::Invalid,
       "invalid type: map, expected a string at line 1 column 24"},
      {"missing key before app fault", R"({"app":5})", Kind::Invalid, "missing field `key` at line 1 column 8"},
  });
}

TEST(ControlInputText, RepeatedAndUnknownKeys) {
  // Unknown keys are skipped whatever they hold, and may even repeat: `x` appears twice here.
  // `Text` is unknown as well, so it does not count as a second `text`.
  auto unknown =
      decode_input_text<TypeTextInput>(R"({"x":{"deep":[1,{"y":null}]},"app":"a","text":"t","x":[],"Text":"ignored"})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->text, "t");

  // A repeated `text` is caught at the end of the second key, column 28, before its value is read.
  // A repeated `app` shows up only at the end of the walk, column 31, and a wrong type in the
  // first `app` wins over the repeat.
  expect_text_refusals<TypeTextInput>({
      {"app twice", R"({"app":"a","app":"b","text":"t"})", Kind::Invalid, "duplicate field `app` at line 1 column 31"},
      {"text twice", R"({"app":"a","text":"t","text":"u"})", Kind::Invalid,
       "duplicate field `text` at line 1 column 28"},
      {"wrong app before repeated app", R"({"app":1,"app":"b","text":"t"})", Kind::Invalid,
       "invalid type: integer `1`, expected a string at line 1 column 29"},
  });
}

TEST(ControlInputText, WholeBodyAndMalformedText) {
  // Reading stops at the brace that closes the object, so leading blanks and whatever follows the
  // object are accepted.
  auto trailing = decode_input_text<PressKeyInput>(R"(  {"app":"a","key":"k"} trailing {)");
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->key, "k");

  auto escaped = decode_input_text<PressKeyInput>(R"({"app":"a\n\"b\/","key":"\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->app, "a\n\"b/");
  EXPECT_EQ(escaped->key, "\xc3\xa9\xf0\x9f\x98\x80");

  // Malformed means that the text is not JSON, Invalid that it is JSON of the wrong shape. An
  // array is refused before its bracket is consumed, hence column 0, while a string or number is
  // read to its end first. Syntax faults carry a location even inside skipped values: `x.y[1]` is
  // the second array element, where a brace stands instead of a value. In the last row `app` is
  // wrong too, but `key` is named because `app` is judged later.
  expect_text_refusals<PressKeyInput>({
      {"array", "[\"a\",\"k\"]", Kind::Invalid,
       "invalid type: sequence, expected struct PressKeyInput at line 1 column 0"},
      {"string", "\"k\"", Kind::Invalid,
       "invalid type: string \"k\", expected struct PressKeyInput at line 1 column 3"},
      {"number", " 12", Kind::Invalid, "invalid type: integer `12`, expected struct PressKeyInput at line 1 column 3"},
      {"null", "null", Kind::Invalid, "invalid type: null, expected struct PressKeyInput at line 1 column 4"},
      {"empty", "", Kind::Malformed, "EOF while parsing a value at line 1 column 0"},
      {"ends inside value", R"({"app":"a","key":)", Kind::Malformed,
       "key: EOF while parsing a value at line 1 column 17"},
      {"ends inside object", R"({"app":"a")", Kind::Malformed, "EOF while parsing an object at line 1 column 10"},
      {"missing colon", R"({"app" "a"})", Kind::Malformed, "expected `:` at line 1 column 8"},
      {"trailing comma", R"({"app":"a",})", Kind::Malformed, "trailing comma at line 1 column 12"},
      {"key not a string", R"({app:1})", Kind::Malformed, "key must be a string at line 1 column 2"},
      {"inside an unknown value", R"({"x":{"y":[1,}]}})", Kind::Malformed,
       "x.y[1]: expected value at line 1 column 14"},
      {"inside app", R"({"app":tru})", Kind::Malformed, "app: expected ident at line 1 column 11"},
      {"raw control character", "{\"app\":\"a\tb\"}", Kind::Malformed,
       "app: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
      {"invalid UTF-8", "{\"app\":\"\xff\"}", Kind::Malformed, "app: invalid unicode code point at line 1 column 9"},
      {"leading zero", R"({"x":01})", Kind::Malformed, "x: invalid number at line 1 column 7"},
      {"position on a later line", "{\n  \"app\": 1,\n  \"key\": true\n}", Kind::Invalid,
       "key: invalid type: boolean `true`, expected a string at line 3 column 13"},
  });
}

// Strings are decoded by the same reader as the bridge's calls; each fault is named at the byte
// where it was found.
TEST(ControlInputText, StringFaultsAndWhereTheyAreFound) {
  expect_text_refusals<PressKeyInput>({
      {"ends inside a string", R"({"app":"abc)", Kind::Malformed,
       "app: EOF while parsing a string at line 1 column 11"},
      {"ends after a backslash", R"({"app":"ab\)", Kind::Malformed,
       "app: EOF while parsing a string at line 1 column 11"},
      {"unknown escape", R"({"app":"a\x"})", Kind::Malformed, "app: invalid escape at line 1 column 11"},
      {"not a hex digit", R"({"app":"\u12g4"})", Kind::Malformed, "app: invalid escape at line 1 column 13"},
      {"hex cut short", R"({"app":"\u12)", Kind::Malformed, "app: EOF while parsing a string at line 1 column 12"},
      {"trailing surrogate alone", R"({"app":"\udc00"})", Kind::Malformed,
       "app: lone leading surrogate in hex escape at line 1 column 14"},
      {"leading surrogate then text", R"({"app":"\ud800x"})", Kind::Malformed,
       "app: unexpected end of hex escape at line 1 column 14"},
      {"leading surrogate then no trailing one", R"({"app":"\ud800\u0041"})", Kind::Malformed,
       "app: lone leading surrogate in hex escape at line 1 column 20"},
      {"invalid UTF-8 after a run of ASCII", "{\"app\":\"abcdefghij\xc3\"}", Kind::Malformed,
       "app: invalid unicode code point at line 1 column 19"},
      {"surrogate written as UTF-8", "{\"app\":\"\xed\xa0\x80\"}", Kind::Malformed,
       "app: invalid unicode code point at line 1 column 9"},
  });
}

TEST(ControlInputText, NestingIsLimitedTo127Levels) {
  // `levels` must be at least 1, since levels - 1 becomes an unsigned length. For 127 it gives 126
  // opening and 126 closing brackets.
  const auto nested = [](int levels) {
    // The input object is the first level; the rest are arrays under an unknown key.
    return R"({"app":"a","key":"k","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  // The skipped value counts towards the limit although nothing keeps it, so an unknown key cannot
  // nest deeper than a known one.
  EXPECT_TRUE(decode_input_text<PressKeyInput>(nested(127)));
  const auto refused = decode_input_text<PressKeyInput>(nested(128));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::Malformed);
  std::string location = "x";
  // At 128 levels there are 127 brackets, and the last of them is the one refused. The first
  // bracket is `x` itself, so the refused one lies 126 steps of [0] below it.
  for (int i = 0; i < 126; ++i) location += "[0]";
  EXPECT_EQ(refused.error().location, location);
  // The text up to and including `"x":` is 25 characters long, and the 127th bracket stands at 25
  // + 127 = 152.
  EXPECT_EQ(refused.error().message, "recursion limit exceeded at line 1 column 152");
}

// On this road the refusal is a plain string, with neither location nor line and column, because
// the value was parsed before it arrived.
TEST(ControlInputValue, SameRulesWithoutPositions) {
  const auto parse = [](const char* text) { return nlohmann::json::parse(text); };
  auto state = decode_input_value<GetAppStateInput>(parse(R"({"app":"a","max_depth":7,"include_ax_tree":null})"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->max_depth, 7u);
  EXPECT_FALSE(state->include_ax_tree);

  struct Case {
    const char* name;
    nlohmann::json input;
    std::string message;
  };
  // The wording matches the text road's up to the position. Here -0.0 is put in as a double, so
  // that its sign reaches the decoder.
  const std::vector<Case> cases = {
      {"null input", nullptr, "invalid type: null, expected struct GetAppStateInput"},
      {"array input", parse(R"(["a"])"), "invalid type: sequence, expected struct GetAppStateInput"},
      {"above u32", parse(R"({"app":"a","max_depth":4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative", parse(R"({"app":"a","max_depth":-1})"), "invalid value: integer `-1`, expected u32"},
      {"fraction", parse(R"({"app":"a","max_depth":2.0})"), "invalid type: floating point `2.0`, expected u32"},
      {"negative zero float", nlohmann::json{{"app", "a"}, {"max_depth", -0.0}},
       "invalid type: floating point `-0.0`, expected u32"},
      {"missing app", parse(R"({"App":"a"})"), "missing field `app`"},
      {"app type", parse(R"({"app":[1]})"), "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode_input_value<GetAppStateInput>(c.input);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.message);
  }

  // Entries are walked in ascending key order here, in written order on the text road.
  const char* two_faults = R"({"element_id":1,"action":2,"app":"a"})";
  // nlohmann::json sorts its keys, so `action` comes before `element_id` and the 2 is reported.
  // The text road meets `element_id` first and reports the 1.
  EXPECT_EQ(decode_input_value<PerformActionInput>(parse(two_faults)).error(),
            "invalid type: integer `2`, expected a string");
  EXPECT_EQ(decode_input_text<PerformActionInput>(two_faults).error().message,
            "invalid type: integer `1`, expected a string at line 1 column 15");
  EXPECT_EQ(decode_input_value<PerformActionInput>(parse(R"({"app":"a","element_id":"e","action":"x","confirm":null})"))
                .error(),
            "invalid type: null, expected a boolean");
}

TEST(ControlResults, WrittenForms) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  // Only the id and role are set, so the written form shows that members left unset are dropped
  // rather than written as null.
  ElementNode child{.element_id = "c", .role = "button"};
  ElementNode parent{.element_id = "p", .role = "window", .enabled = false, .children = {child}};
  // The label gathers a newline, a quote, a backslash, a slash, two control characters, a tab and
  // a two-byte UTF-8 letter, to show which are escaped. The slash and the letter pass through
  // unchanged.
  ElementNode full{.element_id = "e",
                   .role = "text",
                   .label = "a\n\"b\\/\x01\x1f\t\xc3\xa9",
                   .value = "",
                   .enabled = true,
                   .selected = false,
                   .focused = true,
                   .frame = Rect{1, 2.5, 3, 4},
                   .actions = {"press", "show_menu"}};

  struct Case {
    const char* name;
    std::string written;
    std::string expected;
  };
  // Absent and empty differ: ActionOk{} has no `detail`, while ActionOk{""} writes an empty one.
  // An empty `windows` list is still written as [], but empty `actions` and `children` are left
  // out. NaN and the infinities become null, since JSON has no spelling for them. The letter's
  // bytes sit in a literal of their own because a raw string would not interpret \xc3.
  const std::vector<Case> cases = {
      {"ok without detail", to_json(ActionResult{ActionOk{}}), R"({"status":"ok"})"},
      {"ok with empty detail", to_json(ActionResult{ActionOk{""}}), R"({"status":"ok","detail":""})"},
      {"requires confirmation", to_json(ActionResult{ActionRequiresConfirmation{"high", "sure?"}}),
       R"({"status":"requires_confirmation","risk":"high","message":"sure?"})"},
      {"failed", to_json(ActionResult{ActionFailed{"no"}}), R"({"status":"failed","message":"no"})"},
      {"rect with non-finite", to_json(Rect{nan, 10, inf, -inf}), R"({"x":null,"y":10.0,"width":null,"height":null})"},
      {"bare element", to_json(child), R"({"element_id":"c","role":"button"})"},
      {"false is written, empty actions left out", to_json(parent),
       R"({"element_id":"p","role":"window","enabled":false,"children":[{"element_id":"c","role":"button"}]})"},
      {"every member", to_json(full),
       R"({"element_id":"e","role":"text","label":"a\n\"b\\/\u0001\u001f\t)"
       "\xc3\xa9"
       R"(","value":"","enabled":true,"selected":false,"focused":true,)"
       R"("frame":{"x":1.0,"y":2.5,"width":3.0,"height":4.0},"actions":["press","show_menu"]})"},
      {"observation without windows", to_json(Observation{"o1", AppInfo{"Finder", "com.x", -1, true, false}, {}, {}}),
       R"({"observation_id":"o1","app":{"name":"Finder","bundle_id":"com.x","pid":-1,"running":true,)"
       R"("frontmost":false},"windows":[]})"},
      {"observation with focus", to_json(Observation{"o", AppInfo{}, {child}, "c"}),
       R"({"observation_id":"o","app":{"name":"","bundle_id":"","pid":0,"running":false,"frontmost":false},)"
       R"("windows":[{"element_id":"c","role":"button"}],"focused_element_id":"c"})"},
      {"app list", to_json(std::vector<AppInfo>{{"a", "b", 1, true, true}, {"c", "d", 2, false, false}}),
       R"([{"name":"a","bundle_id":"b","pid":1,"running":true,"frontmost":true},)"
       R"({"name":"c","bundle_id":"d","pid":2,"running":false,"frontmost":false}])"},
      {"empty app list", to_json(std::vector<AppInfo>{}), "[]"},
  };
  // All texts were already produced while the table was built; this loop only compares them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

// Numbers are spelled with the fewest digits that read back as the same double, so 0.1 + 0.2 needs
// seventeen. A whole number keeps `.0`, which marks it as a float.
TEST(ControlResults, NumberSpelling) {
  struct Case {
    double value;
    const char* written;
  };
  // The rows sit on both sides of the switch to exponents: 1e15 is written out in full but 1e16 is
  // not, and 1e-5 becomes 0.00001 while 1e-6 stays short.
  const Case cases[] = {
      {12, "12.0"},
      {0.5, "0.5"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {9999999999999998, "9999999999999998.0"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5e20, "-2.5e20"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) {
    // append_json_float adds to the string it is given, so each row needs a fresh one.
    std::string out;
    append_json_float(out, c.value);
    // Comparing text rather than numbers is what tells -0.0 from 0.0, which are equal as doubles.
    EXPECT_EQ(out, c.written) << c.value;
  }
  // Refusal messages use a different spelling without exponents, so the same 1.5e-7 comes out here
  // as 0.00000015.
  EXPECT_EQ(framework::describe_float(1e20), "100000000000000000000.0");
  EXPECT_EQ(framework::describe_float(1.5e-7), "0.00000015");
}

// Every operation answers with an error that carries its own name, so a call wired to the wrong
// operation would show up here.
TEST(ControlOperations, EachAnswersNotImplemented) {
  EXPECT_EQ(list_apps().error(), "control: list_apps not implemented on this platform");
  EXPECT_EQ(get_app_state({"a"}).error(), "control: get_app_state not implemented on this platform");
  // A confirmed action gets the same answer, so `confirm` makes no difference here.
  EXPECT_EQ(perform_action({"a", "e", "press", true}).error(),
            "control: perform_action not implemented on this platform");
  EXPECT_EQ(set_value({"a", "e", "v"}).error(), "control: set_value not implemented on this platform");
  EXPECT_EQ(type_text({"a", "t"}).error(), "control: type_text not implemented on this platform");
  EXPECT_EQ(press_key({"a", "k"}).error(), "control: press_key not implemented on this platform");
}

}  // namespace
}  // namespace tovrel::control
