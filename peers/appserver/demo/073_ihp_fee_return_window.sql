-- The fee-return window "住院退费" (80411000) under the inpatient folder (a menu window) and
-- its action rights (type 2): new, save and refund.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80411000, 80411000, '住院退费', 80200000, 80200000, 'IHP', 56, 1),
  (80411001, 80411001, '新增', 80411000, 80411000, 'IHP', 57, 2),
  (80411002, 80411002, '保存', 80411000, 80411000, 'IHP', 58, 2),
  (80411003, 80411003, '退费', 80411000, 80411000, 'IHP', 59, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80411000, 1), (80411001, 2), (80411002, 2), (80411003, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80411000, 1), (3, 80411000, 1),
  (1, 80411001, 1), (3, 80411001, 1),
  (1, 80411002, 1), (3, 80411002, 1),
  (1, 80411003, 1), (3, 80411003, 1);
