-- A charged stay the cashier's lists open on: 韩冬's open stay 1100201 lies in bed 01 of the
-- rehabilitation ward "康复病区", whose name sorts first, so the settlement list's "在院病人",
-- the deposit list and the arrears show him first. Since his admission two days ago the
-- doctor ordered amoxicillin (one box, 18.50) and an infusion (12.50), the nurse executed
-- both, the daily fee charged both days (bed 30 and nursing 28 a day), and the demo user took
-- a cash deposit of 1000 and a WeChat scan-code deposit of 500. The account follows from the
-- rows: deposits 1500, charges 147, usable 1353.

insert or ignore into T_Ihp_Ward(id, name, pinyin, wb, depts, alertamt, Groupboxid, state) values
  (4, '康复病区', 'KFBQ', 'YTUA', '3', 300, 1004, 0);
insert or ignore into T_Ihp_Bed(id, wardid, bedno, roomno, deptid, type, orderno, bedrankid,
    state, inid) values
  (1460001, 4, '01', '401', 3, 1, 1, 1, 1, 1100201);

update T_Ihp_Inhospital set wardid = 4, deptid = 3, bedid = 1460001, patienttype = '1',
    feeid = 104, indocid = 3, zsdocid = 3, nurseid = 3, alertamt = 300, Invoicetype = '1',
    Mzzd = '腰椎间盘突出', Zyzd = '腰椎间盘突出症'
  where id = 1100201 and bedid is null;
update T_Ihp_Inhospital set IhpBedTime = datetime(indate, '+30 minutes')
  where id = 1100201 and IhpBedTime is null;

-- The doctor's order sheet of the admission day: amoxicillin for the long term, the infusion
-- once; both lines checked, copied and executed by the nurse.
insert or ignore into T_Ihp_Advice(id, code, patientid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount, ischarged)
  select 1460101, 'YZ1460101', 1100004, 1100201, '0', '1', 3, 3, '0', 3,
    datetime(indate, '+1 hours'), 31, 0 from T_Ihp_Inhospital where id = 1100201;
insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo,
    feeclassid, AdviceType, qt, unit, packingRatio, jl, usage, frequencyid, dwhid, uprice,
    startdate, groupno, state, opterid, optdatetime, itemid, lastcopyer, lastcopytime)
  select 1460111, 1460101, 1, 0, 0, '阿莫西林胶囊', 1, 1, 1, '盒', 24, 0.5, '1', 3, 1, 18.5,
    datetime(indate, '+1 hours'), 1460111, 1, 3, datetime(indate, '+1 hours'), 1001, 3,
    datetime(indate, '+2 hours') from T_Ihp_Inhospital where id = 1100201
  union all
  select 1460112, 1460101, 2, 1, 1, '静脉输液', 5, 2, 1, '次', 1, 0, null, null, null, 12.5,
    datetime(indate, '+1 hours'), 1460112, 1, 3, datetime(indate, '+1 hours'), 102, 3,
    datetime(indate, '+2 hours') from T_Ihp_Inhospital where id = 1100201;
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid,
    advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio, uprice,
    rtamt, realamt, discount, disamt, dwhid, deptid, state, sflag, ownerid, executeflag,
    dispenseid, chargetime, opttime, opterid)
  select 1460121, 1460120, 'ZX1460120', 1100201, 1100004, 1460101, 1460111, 1, 1, 0, 1001, 1, 1,
    '盒', 24, 18.5, 18.5, 18.5, 1, 0, 1, 3, 1, 1, 0, 1, 0, datetime(indate, '+2 hours'),
    datetime(indate, '+2 hours'), 3 from T_Ihp_Inhospital where id = 1100201
  union all
  select 1460122, 1460120, 'ZX1460120', 1100201, 1100004, 1460101, 1460112, 2, 2, 1, 102, 5, 1,
    '次', 1, 12.5, 12.5, 12.5, 1, 0, null, 3, 1, 1, 0, 1, 0, datetime(indate, '+2 hours'),
    datetime(indate, '+2 hours'), 3 from T_Ihp_Inhospital where id = 1100201;

-- The daily fee of both days: bed 01's grade (bed fee 30) and the nursing grade (28).
insert or ignore into T_Ihp_Advice(id, code, patientid, inid, sflag, type, deptid, state,
    opterid, optdate, memo, amount, ischarged, autofeedate)
  select 1460200 + n.n, 'AF' || (1460200 + n.n), 1100004, 1100201, '3', '1', 3, '1', 3,
    datetime(date(i.indate, '+' || (n.n + 1) || ' days'), '+1 minutes'),
    date(i.indate, '+' || n.n || ' days') || ' 床位费', 0, 1, date(i.indate, '+' || n.n || ' days')
  from T_Ihp_Inhospital i join (select 0 n union all select 1) n where i.id = 1100201;
insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, type, feeclassid, AdviceType, qt,
    unit, packingRatio, uprice, deptid, state, opterid, optdatetime, itemid)
  select a.id * 10 + f.seqno, a.id, f.seqno, 1, f.feeclassid, 1, 1, f.unit, 1, f.uprice, 3, 1, 3,
    a.optdate, f.itemid
  from T_Ihp_Advice a join (select 1 seqno, 103 itemid, 6 feeclassid, '日' unit, 30 uprice
                            union all select 2, 104, 8, '日', 28) f
  where a.inid = 1100201 and a.sflag = '3';
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid,
    advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio, uprice,
    rtamt, realamt, discount, disamt, deptid, state, sflag, ownerid, executeflag, dispenseid,
    chargetime, opttime, opterid)
  select d.id, a.id + 100, a.code, 1100201, 1100004, a.id, d.id, d.seqno, 1, 1, d.itemid,
    d.feeclassid, 1, d.unit, 1, d.uprice, d.uprice, d.uprice, 1, 0, 3, 1, 1, 0, 0, 0, a.optdate,
    a.optdate, 3
  from T_Ihp_Advice a join T_Ihp_Advice_Detail d on d.adviceid = a.id
  where a.inid = 1100201 and a.sflag = '3';

-- The deposits: cash on admission, WeChat by scan code the next day, with its paid record.
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    inid, opterid, optdate)
  select 1460301, '1100004', 1, 'YJ1460301', 0, '1', 1000, 1100201, '3',
    datetime(indate, '+10 minutes') from T_Ihp_Inhospital where id = 1100201
  union all
  select 1460302, '1100004', 1, 'YJ1460302', 0, '101', 500, 1100201, '3',
    datetime(date(indate, '+1 days'), '+10 hours') from T_Ihp_Inhospital where id = 1100201;
insert or ignore into T_Bas_ThirdPartyPay_Record(ID, opterid, optIP, optComputer, module,
    patientid, relationid, paycode, status, paymoney, refundmoney, outtradeno, transactionid,
    optdate, retdatetime)
  select 1460311, 3, '127.0.0.1', 'demo', 2, 1100004, 1460302, '101', 1, 500, 0,
    'QEL1460302', '4200001460302', optdate, optdate from t_cli_patient_payment
  where id = 1460302;

-- The account as the rows give it.
update T_Ihp_Inhospital set
  inamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p where p.sflag = 1 and
           p.inid = T_Ihp_Inhospital.id),
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and
            e.inid = T_Ihp_Inhospital.id)
  where id = 1100201;
update T_Ihp_Inhospital set useamt = inamt - feeamt where id = 1100201;
