-- The rows behind the demo's money, so that a demo database made before them adds up after
-- an upgrade as a new one does: each member card's cash is its prepayment journal, and each
-- stay's usable deposit is its payments less its charged lines (the check
-- DemoMoney in tests/peers/appserver). Every row goes in only where its key is missing, and
-- the account below is computed from the rows, so a database that already holds them ends
-- the same.

-- The prepayments behind the demo members' balances (027, 100): each card's cash is its
-- journal (type 0 rows of cash, payflag 1) and each gift its gift row (payflag 9). HY1001 is
-- of class "1", its rows carry the member who paid; the two holders of HY2001 share its
-- balance; JZ7601 (100) holds cash 200 and gift 20.
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    memo, opterid, optdate, cardno) values
  (7000101, '7001', 3, '7000101', 0, '1', 200, '会员预存', '1', '2026-01-02 09:05:00', 'JZ0001'),
  (7000102, '7001', 3, '7000101', 0, '9', 20, '预存赠送', '1', '2026-01-02 09:05:00', 'JZ0001'),
  (7000201, '7002', 3, '7000201', 0, '1', 500, '会员预存', '1', '2026-01-02 09:15:00', 'HY1001'),
  (7000202, '7002', 3, '7000201', 0, '9', 150, '预存赠送', '1', '2026-01-02 09:15:00', 'HY1001'),
  (7000301, '7003', 3, '7000301', 0, '1', 300, '会员预存', '1', '2026-01-02 09:25:00', 'HY2001'),
  (7000302, '7003', 3, '7000301', 0, '9', 50, '预存赠送', '1', '2026-01-02 09:25:00', 'HY2001'),
  (7601101, '7601', 3, '7601101', 0, '1', 200, '会员预存', '1', '2026-12-01 08:05:00', 'JZ7601'),
  (7601102, '7601', 3, '7601101', 0, '9', 20, '预存赠送', '1', '2026-12-01 08:05:00', 'JZ7601');

-- The fees the settled stay 97101 (046) was settled for, 1260 in all: the bed, nursing,
-- examinations and treatments here (1155) and the charged prescriptions of the prescription
-- list's demo (074, 105), so the payments (deposit and discharge, 1260) leave no usable
-- deposit.
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, itemid, type,
    feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, deptid, state, sflag,
    chargetime, opttime, opterid) values
  (971010001, 971010, 'ZX971001', 97101, 7002, 103, 1, 6, 7, '日', 1, 50, 350, 350, 3, 1, 1,
   '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1),
  (971010002, 971010, 'ZX971001', 97101, 7002, 104, 1, 8, 5, '日', 1, 28, 140, 140, 3, 1, 1,
   '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1),
  (971010003, 971010, 'ZX971001', 97101, 7002, 101, 1, 4, 2, '次', 1, 80, 160, 160, 3, 1, 1,
   '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1),
  (971010004, 971010, 'ZX971001', 97101, 7002, 100, 1, 7, 2, '次', 1, 20, 40, 40, 3, 1, 1,
   '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1),
  (971010005, 971010, 'ZX971001', 97101, 7002, 102, 1, 5, 30, '次', 1, 12.5, 375, 375, 3, 1,
   1, '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1),
  (971010006, 971010, 'ZX971001', 97101, 7002, 105, 1, 5, 6, '次', 1, 15, 90, 90, 3, 1, 1,
   '2026-11-27 14:00:00', '2026-11-27 14:00:00', 1);

-- Stay 9005's account as p_Ihp_setAccount keeps it: its order sheet (054) charges a line.
update T_Ihp_Inhospital set
  inamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
           where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id),
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id),
  useamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
            where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id)
         - (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id)
  where id = 9005;
