#pragma once
// The SQL Server dialect table: SQL as the client sends it, and the rows a SQL Server
// answers. Shared by every path that runs client SQL on SQLite (the dialect layer
// itself, the stand-in server, the direct connection), so all of them are held to the
// same results.
//
// How to run a case: create a fresh database, run kDialectFixture through the path
// under test (it is SQL Server text too), then run the case's sql; the rows of the
// first statement that returns rows (what ADO's Open gives) must equal `rows` in order
// (cellMatches per cell).
// Each case starts from a fresh fixture: several of them change data.
// getdate() is only compared with fixed dates here: any clock after 2026-04-02 passes.

#include <QString>
#include <cmath>
#include <vector>

namespace qeltest
{

inline const char *const kDialectFixture = R"sql(
create table t_dept (id int not null primary key, code varchar(10), name varchar(40), state int)
create table t_patient (id int not null primary key, code varchar(20), name nvarchar(20),
  deptid int, birthday datetime, cliamt numeric(18,2), disamt money, memo varchar(100))
create table t_card (id int not null primary key, cardno varchar(20), patientid int,
  amount numeric(18,2), typeid int, state int)
create table t_log (id int not null primary key, optdate datetime, message nvarchar(100))
create table t_bill (id int not null primary key, billdate datetime, code varchar(10),
  price numeric(18,4), qty int, amount numeric(18,2))
create view v_dept_active as select id, code, state from t_dept where state = 0
create view v_dept_open as select id, code, state from t_dept where isnull(state, 0) = 0
go
insert into t_dept (id, code, name, state) values (1, 'a', '内科', 0)
insert into t_dept (id, code, name, state) values (2, 'B', '外科', 0)
insert into t_dept (id, code, name, state) values (3, 'c ', '儿科', 1)
insert into t_patient values (1, 'P001', N'张三', 1, '1980-05-06 07:08:09', 12.50, 1.25, '首诊')
insert into t_patient values (2, 'P002', N'李四', 1, '1992-11-30 23:59:59.500', 10.00, 0, null)
insert into t_patient values (3, 'p003', N'王五', 2, null, null, null, '复诊')
insert into t_patient values (4, 'P004', N'Zhao', 3, '2001-01-01 00:00:00', 7, 2, '')
insert into t_card values (1, 'C001', 1, 100.00, 2, 0)
insert into t_card values (2, 'C002', 2, 50.50, 3, 0)
insert into t_card values (3, 'C003', 9, 5, 1, 1)
insert into t_log values (1, '2026-02-28 10:00:00', N'二月')
insert into t_log values (2, '2026-03-01 00:00:00', N'三月一日')
insert into t_log values (3, '2026-03-02 08:30:00', N'三月二日')
insert into t_bill values (1, '2024-03-15 10:20:00', '07', 12.3456, 2, 0)
insert into t_bill values (2, '2024-03-16 00:00:00', '7', 1, 3, 0)
insert into t_bill values (3, '2024-03-01 23:59:59.997', '8', 0.5, 1, 0)
)sql";

// A flat chain of 120 or-terms (the outside corpora write such conditions).
#define QEL_OR10                                                                                   \
    "id = 0 or id = 0 or id = 0 or id = 0 or id = 0 or id = 0 or id = 0 or "                       \
    "id = 0 or id = 0 or id = 0 or "
#define QEL_OR120                                                                                  \
    QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10 QEL_OR10      \
        QEL_OR10 QEL_OR10

// Chains of xor: each call once nested, and SQLite's parser stops a few dozen deep.
#define QEL_XOR10 " ^ 1 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1 ^ 1"
#define QEL_XOR100                                                                                 \
    QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10

using DialectRow = std::vector<const char *>; // nullptr stands for NULL

struct DialectCase {
    const char *name;
    const char *sql;
    std::vector<DialectRow> rows;
};

inline const std::vector<DialectCase> &dialectCases()
{
    static const std::vector<DialectCase> cases = {
        // Row limits and paging.
        {"top", "select top 2 id from t_patient order by id", {{"1"}, {"2"}}},
        {"top_parenthesised", "select top (1) name from t_patient order by id desc", {{"Zhao"}}},
        {"top_zero", "select top 0 * from t_dept", {}},
        {"top_in_subquery",
         "select count(*) n from t_patient where id in (select top 2 id from t_patient "
         "order by id desc)",
         {{"2"}}},
        {"row_number_paging",
         " SELECT * FROM (SELECT ROW_NUMBER() OVER(ORDER BY a.id DESC ) AS rownum,a.id,a.name "
         "FROM t_patient a  ) AS D  WHERE rownum BETWEEN 2 AND 3",
         {{"2", "3", "王五"}, {"3", "2", "李四"}}},
        {"paging_first_page",
         "select top 2 a.id,a.name  from t_patient a  ORDER BY  a.id DESC ",
         {{"4", "Zhao"}, {"3", "王五"}}},
        {"count_alias", "SELECT  Count(*) count FROM t_patient  WHERE deptid=1 ", {{"2"}}},
        {"grouped_count",
         "SELECT  Count(*) count FROM (select deptid  from t_patient  group by deptid ) a",
         {{"3"}}},
        {"reserved_word_aliases",
         "select count(*) count, max(id) level, min(id) [key], 1 [order] from t_dept",
         {{"3", "3", "1", "1"}}},
        {"union_all",
         "select 0 state,'在用' stateName  union all select 1 state,'停用' stateName",
         {{"0", "在用"}, {"1", "停用"}}},
        {"union_all_order_by_alias",
         "select 9 code, '全部' name union all select id code,name from t_dept where state=0 "
         "order by code",
         {{"1", "内科"}, {"2", "外科"}, {"9", "全部"}}},
        {"union_member_with_top",
         "select top 1 name from t_dept where id = 3 union all select '合计'",
         {{"儿科"}, {"合计"}}},
        {"union_distinct", "select 1 a union select 1 union select 2", {{"1"}, {"2"}}},
        {"derived_table_alias",
         "select * from (  select '0' code,'药品' name   union all select '1' code,'项目' name ) A"
         "  where name like '%项%' ",
         {{"1", "项目"}}},
        // Functions.
        {"getdate_is_now",
         "select case when getdate() > '2020-01-01' then 1 else 0 end ok, "
         "len(CONVERT(varchar(20),getdate(),120)) n",
         {{"1", "19"}}},
        {"getdate_minus_days", "select count(*) n from t_log where optDate < getdate()-1", {{"3"}}},
        {"newid",
         "select len(convert(varchar(36), newid())) n, "
         "case when newid() = newid() then 1 else 0 end same",
         {{"36", "0"}}},
        {"isnull",
         "select id, isnull(cliamt,0) amt, isnull(memo,'无') memo from t_patient where id in (2,3)"
         " order by id",
         {{"2", "10", "无"}, {"3", "0", "复诊"}}},
        {"isnull_takes_the_first_arguments_type",
         "insert into t_card (id) values (9)\n"
         "select isnull(typeid, 2.7) a, isnull(amount, 1.239) b, "
         "isnull(cardno, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') c, isnull(cardno, 'short') d "
         "from t_card where id = 9",
         {{"2", "1.24", "ABCDEFGHIJKLMNOPQRST", "short"}}},
        {"convert_date_styles",
         "select convert(varchar(19), birthday, 120) a, convert(varchar(10), birthday, 23) b, "
         "convert(varchar(8), birthday, 8) c, convert(varchar(8), birthday, 112) d, "
         "CONVERT(varchar(20), birthday, 120) e from t_patient where id = 1",
         {{"1980-05-06 07:08:09", "1980-05-06", "07:08:09", "19800506", "1980-05-06 07:08:09"}}},
        {"convert_month_filter",
         "select count(*) n from t_log where convert(varchar(6),optdate,112)='202603'",
         {{"2"}}},
        {"convert_plain",
         "select CONVERT(varchar,id)+'_'+ CONVERT(varchar,deptid) k, convert(varchar(10), cliamt) "
         "m "
         "from t_patient where id = 1",
         {{"1_1", "12.50"}}},
        {"convert_int_of_codes",
         "select isnull(max(convert(int,substring(code,2,3))),0)+1 code from t_patient "
         "where ISNUMERIC(substring(code,2,3)) = 1",
         {{"5"}}},
        {"cast",
         "select cast(cliamt as int) a, cast('12' as int) + 1 b, "
         "cast(id as varchar(5)) + 'x' c from t_patient where id = 1",
         {{"12", "13", "1x"}}},
        // varchar(n) holds n bytes of the code page (a Chinese character takes two, and
        // one that does not fit whole is left out); nvarchar(n) holds n characters.
        {"convert_cuts_varchar_by_bytes",
         "select convert(varchar(3), name) a, convert(varchar(4), name) b, "
         "cast(memo as varchar(2)) c, convert(varchar(5), code + name) d, "
         "convert(varchar(4), 'ab张三') e, convert(nvarchar(1), memo) f, "
         "cast(name as nvarchar(1)) g from t_patient where id = 1",
         {{"张", "张三", "首", "P001", "ab张", "首", "张"}}},
        {"convert_of_latin_text_cuts_by_characters",
         "select convert(varchar(2), name) a, convert(nvarchar(3), name) b from t_patient "
         "where id = 4",
         {{"Zh", "Zha"}}},
        {"isnull_cuts_a_chinese_replacement_to_the_columns_bytes",
         "insert into t_dept (id, name) values (9, '眼科')\n"
         "select isnull(code, '一二三四五六') a, isnull(code, N'一二三四五') b from t_dept "
         "where id = 9",
         {{"一二三四五", "一二三四五"}}},
        {"trim_and_len",
         "select len('ab  ') a, rtrim('x  ') + '|' b, ltrim('  y') c, len(N'张三') d",
         {{"2", "x|", "y", "2"}}},
        {"substring_charindex_left_right",
         "select substring('abcdef',2,3) a, charindex('CD','abcdef') b, left('abcdef',2) c, "
         "right('abcdef',2) d, right(12345, 3) e, substring(N'住院病人',3,2) f",
         {{"bcd", "3", "ab", "ef", "345", "病人"}}},
        {"datediff_dateadd_datepart",
         "select datediff(day,'2026-01-30','2026-02-02') a, datediff(month,'2025-12-31',"
         "'2026-01-01') b, convert(varchar(10), dateadd(day, 3, '2026-02-27'), 23) c, "
         "datepart(month,'2026-03-15') d, datepart(weekday, '2026-03-15') e, "
         "convert(varchar(19), dateadd(month, 1, '2026-01-31 08:00:00'), 120) f",
         {{"3", "1", "2026-03-02", "3", "1", "2026-02-28 08:00:00"}}},
        {"replace_upper_lower",
         "select replace('a-b-c','-','') a, upper('abc') b, lower('ABC') c, "
         "replace('AbAB','ab','x') d",
         {{"abc", "ABC", "abc", "xx"}}},
        {"abs_round_floor_ceiling",
         "select abs(-3) a, round(2.675, 2) b, round(1234, -2) c, floor(2.5) d, ceiling(2.1) e, "
         "round(-2.5, 0) f",
         {{"3", "2.68", "1200", "2", "3", "-3"}}},
        // Operators.
        {"string_plus",
         "select code + '-' + name s, '工号:' + code + ' ' + name t, code + memo u "
         "from t_patient where id = 1",
         {{"P001-张三", "工号:P001 张三", "P001首诊"}}},
        {"number_plus",
         "select deptid + id n, deptid + '2' m from t_patient where id = 1",
         {{"2", "3"}}},
        {"plus_with_null", "select code + memo s from t_patient where id = 2", {{nullptr}}},
        {"not_equal",
         "select count(*) n from t_patient where deptid != 1 and deptid <> 3",
         {{"1"}}},
        {"national_literal", "select id from t_patient where name = N'张三'", {{"1"}}},
        {"bracketed_names", "select [name] from [t_patient] where [id] = 1", {{"张三"}}},
        {"dbo_prefix", "select p.name from dbo.t_patient p where p.id = 2", {{"李四"}}},
        {"integer_division",
         "select 7/2 a, 7.0/2 b, cliamt/4 c, id/2 d from t_patient where id = 2",
         {{"3", "3.5", "2.5", "1"}}},
        {"tokens_without_blanks",
         "select count(*)num from t_patient p left join t_dept d on d.id=p.deptid and p.id>0left "
         "join t_card c on c.patientid=p.id where p.deptid=1and isnull(c.amount,0)>0",
         {{"2"}}},
        // SQL Server comparison rules.
        {"text_equal_ignores_case_and_trailing_blanks",
         "select id from t_dept where code = 'A' or code = 'c' order by id",
         {{"1"}, {"3"}}},
        {"like_ignores_case",
         "select id from t_patient where code like 'p00%' order by id",
         {{"1"}, {"2"}, {"3"}, {"4"}}},
        {"like_chinese_and_sets",
         "select id from t_patient where name like N'张%' or name like '[l-z]hao' order by id",
         {{"1"}, {"4"}}},
        {"order_by_text_ignores_case",
         "select code from t_dept order by code",
         {{"a"}, {"B"}, {"c "}}},
        {"in_list_text",
         "select id from t_dept where code in ('b', 'C') order by id",
         {{"2"}, {"3"}}},
        // Dates.
        {"date_literal_without_time",
         "select id from t_log where optdate > '2026-03-01' or optdate = '2026-02-28 10:00' "
         "order by optdate desc",
         {{"3"}, {"1"}}},
        {"date_between",
         "select id from t_log where optdate between '2026-02-28' and '2026-03-01' order by id",
         {{"1"}, {"2"}}},
        {"date_values_and_nulls",
         "select birthday from t_patient where deptid = 1 or id = 3 "
         "order by id",
         {{"1980-05-06 07:08:09"}, {"1992-11-30 23:59:59.500"}, {nullptr}}},
        {"case_expression",
         "select id, case state when 0 then '在用' else '停用' end state from t_dept order by id",
         {{"1", "在用"}, {"2", "在用"}, {"3", "停用"}}},
        // Changes.
        {"update_alias_from_join",
         "update a set a.disamt=a.disamt+b.amount,a.deptid=b.typeid  from t_patient a,t_card b "
         "where a.id=b.patientid and b.cardno='C001'\n"
         "select disamt, deptid from t_patient where id = 1",
         {{"101.25", "2"}}},
        {"update_alias_left_join_no_blanks",
         "update p set p.memo = isnull(c.cardno,'无卡')from t_patient p left join t_card c on "
         "c.patientid=p.id and c.state=0left join t_dept d on d.id=p.deptid where p.deptid in "
         "(1,2)\nselect id, memo from t_patient order by id",
         {{"1", "C001"}, {"2", "C002"}, {"3", "无卡"}, {"4", ""}}},
        {"update_derived_join",
         "update t1 set t1.state=t2.id+10  from t_card t1  inner join (select id,code from "
         "t_dept) t2  on t1.typeid=t2.id where t2.code ='b'\nselect id, state from t_card "
         "order by id",
         {{"1", "12"}, {"2", "0"}, {"3", "1"}}},
        {"update_plain",
         "update t_card set amount=isnull(amount,0) - 0.5 where cardno='C002'\n"
         "select amount from t_card where id = 2",
         {{"50"}}},
        {"update_dates",
         "update t_log set optdate = '2026-04-01' where id = 1\n"
         "update t_log set optdate = dateadd(day, 1, optdate) where id = 2\n"
         "select id, convert(varchar(19), optdate, 120) from t_log order by optdate",
         {{"2", "2026-03-02 00:00:00"},
          {"3", "2026-03-02 08:30:00"},
          {"1", "2026-04-01 00:00:00"}}},
        {"delete_alias_from_join",
         "delete c from t_card c join t_patient p on p.id = c.patientid where p.name = N'李四'\n"
         "select id from t_card order by id",
         {{"1"}, {"3"}}},
        {"delete_without_from",
         "delete t_log where optDate < '2026-03-01'\n"
         "select count(*) from t_log",
         {{"2"}}},
        {"insert_select",
         "insert into t_log (id, optdate, message) select id + 10, getdate(), name from t_dept "
         "where state = 0\nselect count(*) n from t_log where optdate > '2026-04-01'",
         {{"2"}}},
        {"if_exists_update_else_insert",
         "if exists (select 1 from  t_dept  where  code = 'B') begin update t_dept set state = "
         "state + 5 where code = 'B' end else begin insert into t_dept(id,code,name,state) "
         "values(9,'B','x',0) end \n"
         "if exists (select 1 from  t_dept  where  code = 'Z') begin update t_dept set state = "
         "7 where code = 'Z' end else begin insert into t_dept(id,code,name,state) "
         "values(9,'Z','新',0) end \nselect id, state from t_dept order by id",
         {{"1", "0"}, {"2", "5"}, {"3", "1"}, {"9", "0"}}},
        {"go_lines",
         "update t_dept set state = 2 where id = 1\n  go  \nselect state from t_dept "
         "where id = 1\nGO\n",
         {{"2"}}},
        {"column_catalogue",
         "Select name from syscolumns Where ID=OBJECT_ID('t_card')  and name not in "
         "('id','cardno','patientid') order by colid",
         {{"amount"}, {"typeid"}, {"state"}}},
        {"object_id_of_missing_table",
         "if object_id('t_nothere') is null select 1 missing else select 0 missing",
         {{"1"}}},
        {"date_compared_with_text_expression",
         "select id from t_log where optdate = convert(varchar(10), optdate, 23) order by id",
         {{"2"}}},
        {"comments", "select id -- the key\n/* all */ from t_dept where id = 1", {{"1"}}},
        // Dates written by any expression are stored in one form, so days and ranges
        // find them.
        {"dates_written_by_expressions",
         "insert into t_bill (id, billdate, code) values (4, convert(varchar(10), "
         "'2024-03-15 10:20:00', 120), 'x')\n"
         "insert into t_bill (id, billdate, code) select 5, '2024-3-15 8:05', 'y'\n"
         "update t_bill set billdate = convert(varchar(10), billdate, 120) where id = 1\n"
         "update t_log set optdate = (select birthday from t_patient where id = 1) where id = 1\n"
         "select id, convert(varchar(19), billdate, 120) from t_bill where billdate >= "
         "'2024-03-15' and billdate < '2024-03-16' order by id",
         {{"1", "2024-03-15 00:00:00"},
          {"4", "2024-03-15 00:00:00"},
          {"5", "2024-03-15 08:05:00"}}},
        {"date_equal_to_a_day",
         "update t_bill set billdate = convert(varchar(10), billdate, 23) where id = 1\n"
         "select id from t_bill where billdate = '2024-03-15' or billdate = "
         "convert(varchar(10), '2024-03-16 12:00', 120) order by id",
         {{"1"}, {"2"}}},
        {"date_from_another_column",
         "update t_log set optdate = (select birthday from t_patient where id = 1) where id = 1\n"
         "select count(*) from t_log where optdate = '1980-05-06 07:08:09'",
         {{"1"}}},
        {"datetime_milliseconds_round_to_ticks",
         "insert into t_bill (id, billdate) values (6, '2024-03-01 23:59:59.999'), "
         "(7, '2024-03-01 10:00:00.002')\n"
         "select billdate from t_bill where id in (3, 6, 7) order by id",
         {{"2024-03-01 23:59:59.997"}, {"2024-03-02 00:00:00"}, {"2024-03-01 10:00:00.003"}}},
        {"datetime_range_to_999_includes_next_midnight",
         "select id from t_bill where billdate between '2024-03-15' and "
         "'2024-03-15 23:59:59.999' order by id",
         {{"1"}, {"2"}}},
        // Text meets a number as a number (SQL Server's type precedence).
        {"varchar_compared_with_numbers",
         "select (select count(*) from t_bill where code = 7) a, (select count(*) from t_bill "
         "where code > 10) b, (select count(*) from t_bill where code between 1 and 10) c, "
         "(select count(*) from t_bill where code in (7, 8)) d, "
         "(select count(*) from t_bill where '7' = 7.0) e",
         {{"2", "0", "3", "3", "3"}}},
        // A text meeting a number converts to the number's type; a case, coalesce or
        // union whose type is a number converts its text branches.
        {"text_meeting_numbers_converts_to_their_type",
         "select '5' + 1 a, '5.5' + 1.0 b, '2.5' * 2.0 c, '' + 1 d, 1 + ' 7 ' e, code * 2 f, "
         "'10' % 4 g, 10 - '4' h from t_bill where id = 2",
         {{"6", "6.5", "5", "1", "8", "14", "2", "6"}}},
        {"case_and_coalesce_take_the_number_type",
         "select case when id = 0 then 'a' else 1 end a, coalesce(null, '2', 1) b, "
         "case when id = 1 then '3' else 0 end + 1 c from t_dept where id = 1",
         {{"1", "2", "4"}}},
        {"union_of_numbers_and_texts_is_a_number",
         "select 1 n union select '1' union all select ' 2' order by n",
         {{"1"}, {"2"}}},
        {"integer_remainder", "select 7 % 3 a, -7 % 3 b, 7 % -3 c, qty % 2 d from t_bill where id = 2",
         {{"1", "-1", "1", "1"}}},
        {"numeric_cast_within_its_precision",
         "select cast(123.456 as numeric(5,2)) a, convert(decimal(4,0), 9999.4) b, "
         "cast(-999.994 as numeric(5,2)) c, cast(12 as numeric(4,2)) d",
         {{"123.46", "9999", "-999.99", "12"}}},
        {"date_compared_with_a_blank_text_is_1900",
         "select count(*) from t_log where optdate > ''",
         {{"3"}}},
        // Values are stored at the column's scale; result scales follow SQL Server.
        {"numeric_rounded_to_column_scale",
         "update t_bill set amount = price * qty where id = 1\n"
         "insert into t_bill (id, amount) values (8, 1.005)\n"
         "select id, amount from t_bill where amount in (24.69, 1.01) order by id",
         {{"1", "24.69"}, {"8", "1.01"}}},
        {"decimal_result_scales",
         "select 7.5 % 2 a, convert(varchar(20), price * 2.55) b, (select convert(varchar(20), "
         "avg(amount)) from t_card) c, (select convert(varchar(30), amount / convert("
         "numeric(10,2), 3)) from t_card where id = 1) d from t_bill where id = 1",
         {{"1.5", "31.481280", "51.833333", "33.3333333333333"}}},
        // Compared as texts: a unit of the last digit is within the number tolerance.
        {"large_values_round_at_the_columns_scale",
         "update t_bill set price = 1234567.89104, amount = 9876543.215 where id = 1\n"
         "select 'p' + convert(varchar(30), price), 'a' + convert(varchar(30), amount) "
         "from t_bill where id = 1",
         {{"p1234567.8910", "a9876543.22"}}},
        {"a_large_value_keeps_its_last_digit_at_the_columns_scale",
         "update t_bill set price = '999900000.0000', amount = '999900000.005' where id = 1\n"
         "select 'p' + convert(varchar(30), price), 'a' + convert(varchar(30), amount) "
         "from t_bill where id = 1",
         {{"p999900000.0000", "a999900000.01"}}},
        {"sum_of_int_as_bigint",
         "insert into t_bill (id, qty) values (11, 2000000000), (12, 2000000000)\n"
         "select sum(cast(qty as bigint)) from t_bill where id > 10",
         {{"4000000000"}}},
        {"text_trailing_blanks_past_length",
         "insert into t_dept (id, code) values (9, 'ABCDEFGHIJ     ')\n"
         "select len(code) from t_dept where id = 9",
         {{"10"}}},
        {"like_ignores_trailing_blanks_of_value",
         "select id from t_dept where code like 'c'",
         {{"3"}}},
        // With an nvarchar value or pattern the value's trailing blanks count.
        {"like_counts_trailing_blanks_of_unicode_values",
         "select (select count(*) from t_patient where name + N' ' like N'Zhao') a, "
         "(select count(*) from t_patient where name + N' ' like 'Zhao_') b, "
         "(select count(*) from t_dept where code like N'c') c, "
         "(select count(*) from t_dept where code not like N'c') d",
         {{"0", "1", "0", "3"}}},
        // The collation ignores width and sorts symbols before digits and letters.
        {"text_compares_width_insensitive",
         "select case when N'ＡＢＣ' = 'abc' then 1 else 0 end a, "
         "(select count(*) from t_dept where code = N'Ａ') b, "
         "case when N'ａｂ' like 'A%' then 1 else 0 end c",
         {{"1", "1", "1"}}},
        {"symbols_sort_before_digits_and_letters",
         "select n from (select '1a' n union all select '_x' union all select 'B' union all "
         "select '#1' union all select 'a' union all select '-') x order by n",
         {{"-"}, {"#1"}, {"_x"}, {"1a"}, {"a"}, {"B"}}},
        {"char_values_are_padded_to_their_length",
         "create table t_char (id int not null primary key, c char(4), n nchar(3))\n"
         "insert into t_char (id, c, n) values (1, 'ab', N'张')\n"
         "select cast('abc' as char(5)) + 'x' a, len(cast('abc' as char(5))) b, "
         "convert(nchar(3), N'张') + N'|' c, c + '|' d, n + N'|' e from t_char where c = 'ab'",
         {{"abc  x", "3", "张  |", "ab  |", "张  |"}}},
        {"isnumeric_of_money_and_float_forms",
         "select isnumeric('$') a, isnumeric('.') b, isnumeric('-') c, isnumeric('1,000') d, "
         "isnumeric('1e5') e, isnumeric('abc') f, isnumeric('') g, isnumeric('$1,234.50') h, "
         "isnumeric(' 12 ') i, isnumeric('1.2.3') j",
         {{"1", "1", "1", "1", "1", "0", "0", "1", "1", "0"}}},
        {"convert_money_with_styles",
         "select convert(varchar(30), cast(1234567.891 as money), 1) a, "
         "convert(varchar(30), cast(1234567.891 as money), 0) b, "
         "convert(varchar(30), cast(1234567.891 as money), 2) c, "
         "convert(varchar(30), cast(-1234.5 as money), 1) d, convert(varchar, disamt, 1) e "
         "from t_patient where id = 1",
         {{"1,234,567.89", "1234567.89", "1234567.8910", "-1,234.50", "1.25"}}},
        // Two places, half away from zero on the decimal the money holds; no "-0.00".
        {"convert_money_rounds_its_decimal_to_two_places",
         "update t_patient set disamt = 2.675 where id = 1\n"
         "update t_patient set disamt = 1.005 where id = 2\n"
         "update t_patient set disamt = -0.004 where id = 3\n"
         "update t_patient set disamt = -100.005 where id = 4\n"
         "select 'm' + convert(varchar, disamt) a, 'm' + convert(varchar(30), disamt, 1) b "
         "from t_patient order by id",
         {{"m2.68", "m2.68"}, {"m1.01", "m1.01"}, {"m0.00", "m0.00"}, {"m-100.01", "m-100.01"}}},
        // The strip-time idiom: a date as days since 1900-01-01.
        {"datetime_cast_to_float_and_int",
         "select cast(cast('1900-01-02 12:00' as datetime) as float) a, "
         "cast(cast('2024-03-15 13:00' as datetime) as int) b, "
         "convert(varchar(10), cast(floor(cast(billdate as float)) as datetime), 120) c "
         "from t_bill where id = 1",
         {{"1.5", "45365", "2024-03-15"}}},
        {"ascii_and_reverse",
         "select ascii('A') a, ascii('abc') b, reverse('abc') c, reverse(N'张三') d, ascii('') e "
         "from t_patient where id = 1",
         {{"65", "97", "cba", "三张", nullptr}}},
        {"distinct_ordered_by_its_columns",
         "select distinct d.code c from t_dept d where d.id < 3 order by c desc",
         {{"B"}, {"a"}}},
        {"xor", "select 6 ^ 3 a, 1 ^ 1 ^ 1 ^ 1 ^ 1 b, 5 ^ null c", {{"5", "1", nullptr}}},
        {"long_xor_chains",
         "select 6" QEL_XOR100 QEL_XOR100 QEL_XOR100 " ^ 3 a, 7" QEL_XOR10 QEL_XOR10 QEL_XOR10
         QEL_XOR10 " b, 2 + 1" QEL_XOR10 QEL_XOR10 QEL_XOR10 QEL_XOR10 " ^ 1 + 1 c",
         {{"5", "7", "3"}}},
        {"long_flat_or_chain", "select count(*) from t_dept where " QEL_OR120 "id = 2", {{"1"}}},
        {"two_selects_answer_the_first", "select 1 a\nselect 2 b", {{"1"}}},
        // De-duplication and keys ignore case and trailing blanks.
        {"union_ignores_case",
         "select count(*) from (select code from t_dept where id = 1 union select 'A ') x",
         {{"1"}}},
        {"distinct_and_group_by_ignore_case",
         "insert into t_dept (id, code) values (9, 'A ')\n"
         "select (select count(*) from (select distinct code from t_dept) x) a, "
         "(select count(*) from (select code from t_dept group by code) y) b",
         {{"3", "3"}}},
        {"chinese_sorts_by_pinyin",
         "select n from (select N'张三' n union all select N'李四' union all select N'王五' "
         "union all select N'赵六' union all select 'Zhao') x order by n",
         {{"Zhao"}, {"李四"}, {"王五"}, {"张三"}, {"赵六"}}},
        {"text_key_refuses_case_duplicates",
         "create table t_key (code varchar(10) not null primary key, name nvarchar(10))\n"
         "insert into t_key (code, name) values ('ZY_001', N'甲')\n"
         "if not exists (select 1 from t_key where code = 'zy_001') insert into t_key "
         "(code, name) values ('zy_001', N'乙')\n"
         "select code, name from t_key",
         {{"ZY_001", "甲"}}},
        {"max_length_text_columns",
         "create table t_memo (id int not null primary key, s varchar(max), n nvarchar(max))\n"
         "insert into t_memo (id, s, n) values (1, 'abcdefghijklmnopqrstuvwxyz', N'长文本')\n"
         "select len(s), n from t_memo where n = N'长文本 '",
         {{"26", "长文本"}}},
        {"update_and_delete_through_a_view",
         "update v_dept_active set code = 'x' where id = 3\n"
         "update v_dept_active set code = 'y' where id = 2\n"
         "delete from v_dept_active where id = 1\n"
         "select id, code from t_dept order by id",
         {{"2", "y"}, {"3", "c "}}},
        {"view_body_functions",
         "create view v_dept_text as select id, isnull(name, 'none') + '-' + code label, "
         "len(code) n, convert(varchar(10), getdate(), 120) d from t_dept\n"
         "select label, n, case when d > '2026-04-02' then 1 else 0 end from v_dept_text "
         "where id = 2",
         {{"外科-B", "1", "1"}}},
        {"update_through_a_translated_view",
         "update v_dept_open set code = 'z' where id = 1\n"
         "delete from v_dept_open where id = 2\n"
         "select id, code from t_dept order by id",
         {{"1", "z"}, {"3", "c "}}},
        {"update_and_delete_through_a_view_that_renames_columns",
         "create view v_dept_named as select id as dept_id, dept_code = code, name from t_dept "
         "where state = 0\n"
         "update v_dept_named set dept_code = 'k', name = name + '!' where dept_id = 2\n"
         "update v_dept_named set dept_code = 'none' where dept_id = 3\n"
         "delete from v_dept_named where dept_code = 'a' and v_dept_named.name = '内科'\n"
         "select id, code, name from t_dept order by id",
         {{"2", "k", "外科!"}, {"3", "c ", "儿科"}}},
        {"update_through_a_view_with_a_table_alias_and_derived_columns",
         "create view v_dept_alias as select d.id, d.code c, isnull(d.name, '') + d.code label "
         "from t_dept d where d.state = 0\n"
         "update v_dept_alias set c = 'q' where label = '内科a'\n"
         "delete v_dept_alias where c = 'B'\n"
         "select id, code from t_dept order by id",
         {{"1", "q"}, {"3", "c "}}},
        // Through a view over a join, the one table the set columns come from changes, in
        // the rows the view shows.
        {"update_through_a_view_over_a_join",
         "create view v_join as select p.id, p.name, d.code, d.name dname, p.cliamt, memo "
         "from t_patient p join t_dept d on d.id = p.deptid where d.state = 0\n"
         "update v_join set code = code + 'x', dname = 'N' where id = 2\n"
         "update v_join set name = name + '!' where dname = '外科'\n"
         "update v_join set cliamt += 1 where id = 1\n"
         "update v_join set memo = 'm' where id = 2\n"
         "update v_join set cliamt = 5 where id = 4\n"
         "select d.id, d.code, d.name, p.id, p.name, p.cliamt, p.memo from t_patient p "
         "join t_dept d on d.id = p.deptid order by p.id",
         {{"1", "ax", "N", "1", "张三", "13.5", "首诊"},
          {"1", "ax", "N", "2", "李四", "10", "m"},
          {"2", "B", "外科", "3", "王五!", nullptr, "复诊"},
          {"3", "c ", "儿科", "4", "Zhao", "7", ""}}},
        {"smallint_and_tinyint_arithmetic_widens_with_int",
         "create table t_small (id int not null primary key, s smallint, b tinyint)\n"
         "insert into t_small (id, s, b) values (1, 30000, 200)\n"
         "select s + 30000, b * 2, s + b, b - 100 from t_small",
         {{"60000", "400", "30200", "100"}}},
        // Digits of other scripts belong in names and texts, never in numbers.
        {"other_scripts_digits_in_names_and_texts",
         "create table t_其他 (id int not null primary key, 名称１ nvarchar(10))\n"
         "insert into t_其他 (id, 名称１) values (1, N'３２')\n"
         "select [名称１], 名称１ + N'１' x, id + 1 from t_其他 where [名称１] = N'３２' and id = "
         "1",
         {{"３２", "３２１", "2"}}},
        // The catalogue the outside corpora read.
        {"catalogue_views",
         "create view v1 as select id, code from t_dept\n"
         "select (select count(*) from INFORMATION_SCHEMA.TABLES where TABLE_NAME = 't_dept' "
         "and TABLE_TYPE = 'BASE TABLE') a, (select count(*) from information_schema.views "
         "where table_name = 'v1') b, (select count(*) from INFORMATION_SCHEMA.COLUMNS where "
         "TABLE_NAME = 't_card' and COLUMN_NAME = 'amount' and DATA_TYPE = 'numeric') c, "
         "(select count(*) from sys.tables where name = 't_log') d, (select count(*) from "
         "sys.views where name = 'v1') e, (select count(*) from sysobjects where name = 'v1' and "
         "xtype = 'V') f, (select count(*) from sys.objects where object_id = object_id('t_dept')"
         ") g",
         {{"1", "1", "1", "1", "1", "1", "1"}}},
        {"object_id_is_a_number",
         "select case when object_id('t_dept') > 0 then 1 else 0 end a, object_id('dbo.t_nothere') "
         "b",
         {{"1", nullptr}}},
        {"drop_if_exists",
         "create view v1 as select id from t_dept\n"
         "IF EXISTS (SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS WHERE TABLE_NAME = 'v1') "
         "DROP VIEW v1\ndrop view if exists v1\ndrop table if exists t_nothere\n"
         "drop table if exists t_log\n"
         "select count(*) from sys.objects where name in ('v1', 't_log')",
         {{"0"}}},
    };
    return cases;
}

// Constructs outside the layer: translating must fail with a text naming the construct.
struct DialectErrorCase {
    const char *name;
    const char *sql;
    const char *construct;
};

inline const std::vector<DialectErrorCase> &dialectErrorCases()
{
    static const std::vector<DialectErrorCase> cases = {
        {"declare", "declare @n int", "declare"},
        {"variable", "select id from t_dept where id = @id", "@id"},
        {"select_into", "select * into t_copy from t_dept", "select ... into"},
        {"top_percent", "select top 10 percent * from t_dept", "percent"},
        {"top_with_ties", "select top 1 with ties id from t_dept order by state", "with ties"},
        {"cross_apply", "select * from t_dept d cross apply f_x(d.id) x", "apply"},
        {"temp_table", "select * from #work", "#work"},
        {"other_schema", "select * from his.sales.t_dept", "his.sales.t_dept"},
        {"dynamic_exec", "exec ('select 1')", "dynamic SQL"},
        {"transaction", "begin tran", "begin tran"},
        {"cte", "with x as (select 1 a) select * from x", "with"},
        {"convert_style", "select convert(varchar(10), getdate(), 999)", "999"},
        {"format", "select format(getdate(), 'yyyy')", "format()"},
        {"datename", "select datename(month, getdate())", "datename"},
        {"any_subquery", "select id from t_dept where id > any (select id from t_card)", "any"},
        {"old_outer_join", "select * from t_dept a, t_card b where a.id *= b.typeid", "*="},
        {"update_top", "update top (1) t_dept set state = 1", "update top"},
        {"insert_exec", "insert into t_dept exec p_x", "insert ... exec"},
        {"unterminated_string", "select 'abc from t_dept", "unterminated string"},
        {"derived_column_list", "select a from (select 1) as t(a)", "derived table column list"},
        {"offset_fetch", "select id from t_dept order by id offset 1 rows fetch next 2 rows only",
         "offset"},
        // Fullwidth digits pass the client's code page; other scripts' digits are tested
        // on the dialect layer alone.
        {"fullwidth_digits", "select id from t_dept where id = ２", "\"２\""},
        {"fullwidth_digit_after_ascii_ones", "select 12３ from t_dept", "\"３\""},
        {"fullwidth_digit_after_a_point", "select id from t_dept where id > .５", "\"５\""},
        {"update_through_a_view_over_a_join_of_two_tables",
         "create view v_join as select p.id, p.name, d.code from t_patient p join t_dept d on "
         "d.id = p.deptid\nupdate v_join set code = 'x', name = 'y' where id = 1",
         "update through view v_join of columns of more than one base table"},
        {"distinct_ordered_by_a_column_outside_the_list",
         "select distinct code from t_dept order by id",
         "ORDER BY items must appear in the select list if SELECT DISTINCT is specified"},
        {"internal_function", "select qel_text(code, 1, 1) from t_dept",
         "'qel_text' is not a recognized built-in function name"},
        {"sqlite_only_function", "select ifnull(code, 'x') from t_dept",
         "'ifnull' is not a recognized built-in function name"},
        {"datetime_to_numeric", "select cast(getdate() as numeric(10,2))",
         "convert datetime to numeric(10,2)"},
        {"delete_through_a_view_over_a_join",
         "create view v_join as select p.id, d.code from t_patient p join t_dept d on d.id = "
         "p.deptid\ndelete from v_join where id = 1",
         "delete through view v_join with more than one table"},
        {"delete_through_a_grouping_view",
         "create view v_count as select deptid, count(*) n from t_patient group by deptid\n"
         "delete from v_count where deptid = 1",
         "delete through view v_count"},
        {"update_of_a_derived_view_column",
         "create view v_label as select id, code + '-' label from t_dept\n"
         "update v_label set label = 'x' where id = 1",
         "derived column label of view v_label"},
    };
    return cases;
}

// Values SQL Server refuses when the statement runs: the error names the reason.
struct DialectRuntimeErrorCase {
    const char *name;
    const char *sql;
    const char *message;
};

inline const std::vector<DialectRuntimeErrorCase> &dialectRuntimeErrorCases()
{
    static const std::vector<DialectRuntimeErrorCase> cases = {
        {"no_date", "insert into t_bill (id, billdate) values (9, 'tomorrow')",
         "Conversion failed when converting date and/or time"},
        {"no_date_by_expression",
         "update t_bill set billdate = 'x' + convert(varchar(10), id) where id = 1",
         "Conversion failed when converting date and/or time"},
        {"int_overflow_on_insert", "insert into t_dept (id, state) values (10, 3000000000)",
         "Arithmetic overflow error converting expression to data type int"},
        {"int_overflow_in_arithmetic",
         "select id + 2147483647, qty * 1000000000 from t_bill where id = 2",
         "Arithmetic overflow error converting expression to data type int"},
        {"int_overflow_on_update", "update t_bill set qty = qty * 2000000000 where id = 2",
         "Arithmetic overflow error converting expression to data type int"},
        {"smallint_overflow_on_insert",
         "create table t_small (id int not null primary key, s smallint, b tinyint)\n"
         "insert into t_small (id, s, b) values (1, 40000, 1)",
         "Arithmetic overflow error converting expression to data type smallint"},
        {"tinyint_overflow_on_insert",
         "create table t_small (id int not null primary key, s smallint, b tinyint)\n"
         "insert into t_small (id, s, b) values (1, 1, -1)",
         "Arithmetic overflow error converting expression to data type tinyint"},
        {"smallint_overflow_in_arithmetic",
         "create table t_small (id int not null primary key, s smallint, b tinyint)\n"
         "insert into t_small (id, s, b) values (1, 30000, 200)\n"
         "select s + s from t_small",
         "Arithmetic overflow error converting expression to data type smallint"},
        {"tinyint_overflow_in_arithmetic",
         "create table t_small (id int not null primary key, s smallint, b tinyint)\n"
         "insert into t_small (id, s, b) values (1, 30000, 200)\n"
         "update t_small set s = b * b where id = 1",
         "Arithmetic overflow error converting expression to data type tinyint"},
        {"sum_of_int_past_int",
         "insert into t_bill (id, qty) values (11, 2000000000), (12, 2000000000)\n"
         "select sum(qty) from t_bill",
         "Arithmetic overflow error converting expression to data type int"},
        {"numeric_past_precision", "update t_card set amount = 1e17 where id = 1",
         "Arithmetic overflow error converting expression to data type numeric"},
        {"text_past_length", "insert into t_dept (id, code) values (9, 'ABCDEFGHIJKLMNOP')",
         "String or binary data would be truncated"},
        {"text_past_length_by_expression",
         "update t_dept set code = name + name + name + name + name + name where id = 1",
         "String or binary data would be truncated"},
        {"text_key_case_duplicate",
         "create table t_key (code varchar(10) not null primary key)\n"
         "insert into t_key (code) values ('ZY_001')\n"
         "insert into t_key (code) values ('zy_001')",
         "UNIQUE"},
        {"text_that_is_no_number", "select id from t_dept where code = 1",
         "Conversion failed when converting the varchar value"},
        {"divide_by_zero", "select id / (state - state) from t_dept", "Divide by zero"},
        // A text that is no integer meeting an int, also as a branch of an int result.
        {"decimal_text_plus_int", "select '5.5' + 1",
         "Conversion failed when converting the varchar value '5.5' to data type int."},
        {"decimal_text_times_int", "select '5.5' * 2",
         "Conversion failed when converting the varchar value '5.5' to data type int."},
        {"text_column_times_int",
         "insert into t_dept (id, code) values (9, '7.5')\nselect code * 2 from t_dept where id = 9",
         "Conversion failed when converting the varchar value '7.5' to data type int."},
        {"text_column_compared_with_int",
         "insert into t_bill (id, code) values (9, '7.5')\n"
         "select count(*) from t_bill where code = 7",
         "Conversion failed when converting the varchar value '7.5' to data type int."},
        {"case_text_branch_of_an_int", "select case when 1 = 1 then 'a' else 1 end",
         "Conversion failed when converting the varchar value 'a' to data type int."},
        {"case_decimal_text_branch_of_an_int", "select case when 1 = 1 then '2.5' else 1 end",
         "Conversion failed when converting the varchar value '2.5' to data type int."},
        {"coalesce_text_of_an_int", "select coalesce(null, 'a', 1)",
         "Conversion failed when converting the varchar value 'a' to data type int."},
        {"union_text_of_an_int", "select 1 union select 'a'",
         "Conversion failed when converting the varchar value 'a' to data type int."},
        {"decimal_text_into_an_int_column", "insert into t_dept (id, state) values (10, '2.7')",
         "Conversion failed when converting the varchar value '2.7' to data type int."},
        {"decimal_text_set_to_an_int_column", "update t_dept set state = '2.7' where id = 1",
         "Conversion failed when converting the varchar value '2.7' to data type int."},
        {"remainder_by_zero", "select 5 % 0", "Divide by zero error encountered."},
        {"remainder_by_a_zero_column", "select id % (state - state) from t_dept",
         "Divide by zero error encountered."},
        {"numeric_cast_past_precision", "select cast(1234.5 as numeric(5,2))",
         "Arithmetic overflow error converting numeric to data type numeric."},
        {"int_convert_past_precision", "select convert(decimal(5,0), 123456789)",
         "Arithmetic overflow error converting int to data type numeric."},
        {"date_column_compared_with_no_date", "select id from t_log where optdate = 'notadate'",
         "Conversion failed when converting date and/or time from character string."},
        {"date_column_greater_than_no_date", "select id from t_log where optdate > 'x'",
         "Conversion failed when converting date and/or time from character string."},
        {"date_column_compared_with_a_day_that_does_not_exist",
         "select id from t_log where optdate = '2024-02-30'",
         "The conversion of a varchar data type to a datetime data type resulted in an "
         "out-of-range value."},
        {"text_key_width_duplicate",
         "create table t_key (code varchar(10) not null primary key)\n"
         "insert into t_key (code) values ('abc')\n"
         "insert into t_key (code) values (N'ａｂｃ')",
         "UNIQUE"},
    };
    return cases;
}

// A cell equals its expectation: NULL only NULL; two numbers by value (so "10" matches
// "10.00" and 10.0); otherwise the texts exactly.
inline bool cellMatches(bool isNull, const QString &actual, const char *expected)
{
    if (!expected || isNull)
        return !expected && isNull;
    const QString want = QString::fromUtf8(expected);
    bool okA = false, okW = false;
    const double a = actual.toDouble(&okA);
    const double w = want.toDouble(&okW);
    if (okA && okW)
        return std::fabs(a - w) <= 1e-9 * std::max(1.0, std::fabs(w));
    return actual == want;
}

} // namespace qeltest
