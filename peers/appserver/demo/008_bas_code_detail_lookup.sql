-- Code lists that lookup edits show from the "CodeDetail" memory cache, searched by name,
-- pinyin and wb: blood types (class 21), ways of admission (40) and ways of payment (14).
-- (Written here as the shared-rows file left them; databases made before it had them
-- under classes 20, 21 and 22, and that file moves them.)
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (21, '1', 'A型', '', '', 'ax', 'ag', 1),
  (21, '2', 'B型', '', '', 'bx', 'bg', 2),
  (21, '3', 'O型', '', '', 'ox', 'og', 3),
  (21, '4', 'AB型', '', '', 'abx', 'abg', 4),
  (21, '9', '不详', '', '', 'bx', 'gy', 5),
  (40, '1', '门诊', '', '', 'mz', 'uy', 1),
  (40, '2', '急诊', '', '', 'jz', 'qy', 2),
  (40, '3', '转院', '', '', 'zy', 'lb', 3),
  (14, '1', '现金', '', '', 'xj', 'gq', 1),
  (14, '2', '医保卡', '', '', 'ybk', 'awh', 2),
  (14, '7', '银行卡', '', '', 'yhk', 'qth', 3),
  (14, '102', '支付宝', '', '', 'zfb', 'fwp', 4);
