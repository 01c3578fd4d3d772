// Whether the system itself has code page 866 tables, asked by the tests
// apart from the program, so that a test of the conversion knows what to
// expect without trusting the code under test.
#ifndef WFY_TESTS_SUPPORT_CP866_TABLES_H_
#define WFY_TESTS_SUPPORT_CP866_TABLES_H_

namespace wfy::support {

/// True when the system converts from code page 866: iconv on POSIX, the
/// code page tables on Windows.
bool SystemHasCp866Tables();

}  // namespace wfy::support

#endif  // WFY_TESTS_SUPPORT_CP866_TABLES_H_
