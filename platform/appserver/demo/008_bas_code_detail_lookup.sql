-- Code lists that lookup edits show from the "CodeDetail" memory cache, searched by name,
-- pinyin and wb: blood types, ways of admission and ways of payment.
insert into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (20, '1', 'A型', '', '', 'ax', 'ag', 1),
  (20, '2', 'B型', '', '', 'bx', 'bg', 2),
  (20, '3', 'O型', '', '', 'ox', 'og', 3),
  (20, '4', 'AB型', '', '', 'abx', 'abg', 4),
  (20, '9', '不详', '', '', 'bx', 'gy', 5),
  (21, '1', '门诊', '', '', 'mz', 'uy', 1),
  (21, '2', '急诊', '', '', 'jz', 'qy', 2),
  (21, '3', '转院', '', '', 'zy', 'lb', 3),
  (22, '1', '现金', '', '', 'xj', 'gq', 1),
  (22, '2', '医保卡', '', '', 'ybk', 'awh', 2),
  (22, '3', '银行卡', '', '', 'yhk', 'qth', 3),
  (22, '4', '支付宝', '', '', 'zfb', 'fwp', 4);
