-- Patients and member cards as the patient and card windows share them: cards in every
-- state (0 made, 1 issued, 2 void, 3 lost, 4 recalled) with digest PINs, the code lists of
-- the patient record, the card password dialog's template and the identity-card reader.
-- The tables themselves come from 027_cli_member_balance.sql and 030_bas_dept_diagnosis_cards.sql.

-- Card PINs are digests salted with the card number (never clear text): HY3000 "246810",
-- HY3001 "135790", HY3002 "000123", HY3003 "112233". HY3000 is made with a gift of 30.
insert or ignore into T_Bas_Card(cardno, CardClassID, typeid, groupno, amount, cashmt, disamt,
    selfflag, validity, state, patientid, password, passErrTimes, score, optdatetime) values
  ('HY3000', '2', '9021', 9103, 30, 0, 30, '1', '0', 0, '',
   'pbkdf2$5a2e653cea6d0a8204017f61a0564c1e8009517858132e642760beb75684d078', 0, 0,
   '2026-01-03 09:00:00'),
  ('HY3001', '2', '9021', 9103, 0, 0, 0, '1', '0', 2, '',
   'pbkdf2$2c1ced8932084cc46da7a2ca326bce6602aab102ad070afd4396008b7157df5a', 0, 0,
   '2026-01-03 09:00:00'),
  ('HY3002', '2', '9021', 9103, 0, 0, 0, '1', '0', 3, '',
   'pbkdf2$a5f965203618f3c1920ad740d1e07824c1bfbfbd31995f80f4b43ad041053a0c', 0, 0,
   '2026-01-03 09:00:00'),
  ('HY3003', '2', '9021', 9103, 0, 0, 0, '1', '0', 4, '',
   'pbkdf2$d2494aa8e42252902a600baac0394ea32507cb7c25ece3a694051467de5682f8', 0, 0,
   '2026-01-03 09:00:00');

-- The code lists the patient record reads that earlier files lack: 16 media sources,
-- 18 nationalities, 19 occupations, 62 salesmen, 64 regions and 1092 the captions of the
-- three hospital attributes.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (16, '1', '朋友介绍', '', '', 'pyjs', '', 1),
  (16, '2', '网络', '', '', 'wl', '', 2),
  (18, '156', '中国', '', '', 'zg', '', 1),
  (18, '344', '中国香港', '', '', 'zgxg', '', 2),
  (19, '1', '职员', '', '', 'zy', '', 1),
  (19, '2', '学生', '', '', 'xs', '', 2),
  (62, '1', '张业务', '', '', 'zyw', '', 1),
  (64, '1', '本区', '', '', 'bq', '', 1),
  (64, '2', '外区', '', '', 'wq', '', 2),
  (1092, '1', '单位编号', '', '', 'dwbh', '', 1),
  (1092, '2', '推荐人', '', '', 'tjr', '', 2),
  (1092, '3', '备注', '', '', 'bz', '', 3);

-- The card password dialog's card row with its class (the PIN statements name both), an
-- issued card first: never the PIN.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fSetPassword_fm', 'fm', 'fSetPassword', '会员卡密码',
   '<sql><title>会员卡密码</title><value>select c.cardno CardNo, c.CardClassID, p.name, m.name MemberType, c.passErrTimes from T_Bas_Card c left join t_cli_patient p on p.id = c.patientid left join T_Bas_Member_Type_Score m on m.id = c.typeid where c.cardno = ''#cardno#'' order by case when c.state = 1 then 0 else 1 end, c.id</value></sql>', 1);

-- The identity-card reader: row 2102 on the test connector library; param is the scrambled
-- record 编号:2102,名称:身份证读卡器,文件:qelfakeconn.dll,类型:2,报销:0,负担:0,自负:0.
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (2102, 2, '身份证读卡器(测试)', 1,
   'WlctTqL/Yqp/iYRXWJ4t/lV77GgUaW+r5Y07iYXEHR3tfoNW21Kx2ouH013D2+TWiYehOYOtYP/T5YrtdApWDi5BLsLmiu6nDiLtYp==',
   '读身份证，接口号10；测试连接库 libqelfakeconn.so');
